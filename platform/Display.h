// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Start-up decisions about the windowing system, made before the application object exists.

// Picks the windowing system to use and checks that it answers, so that a missing or unreachable display is one
// sentence instead of an abort inside Qt. Under Wayland Qt can neither keep a window on top nor place it, so X11
// (XWayland) is used when it answers and the user has not picked a platform; Wayland when only it answers.
// Returns an empty text when the program can go on, otherwise the sentence that says why it cannot.
QString ChooseDisplay();

// The window's image is tiny; drawing it through X shared memory only adds a round trip to the server before every
// repaint, which doubles the program's wakeups while it idles. Plain image transfers unless the user chose.
void PreferPlainX11Images();

// Whether the windowing system in use lets a program know and set where its window is (pure Wayland does not).
bool PlatformPlacesWindows();
