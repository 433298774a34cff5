#pragma once

// Start-up decisions about the windowing system, made before the application object exists.

// Under Wayland Qt can neither keep a window on top nor place it, so use X11 (XWayland) when it is there and the
// user has not picked a platform.
void PreferX11Platform();

// False when no platform was picked and neither an X11 nor a Wayland display is reachable, so the program can say
// so in one sentence instead of letting Qt abort.
bool HasGraphicalDisplay();

// The window's image is tiny; drawing it through X shared memory only adds a round trip to the server before every
// repaint, which doubles the program's wakeups while it idles. Plain image transfers unless the user chose.
void PreferPlainX11Images();
