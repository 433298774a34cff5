// SPDX-License-Identifier: Unlicense
// Start-up decisions about the windowing system, made before the application object exists.
#pragma once

#include <QString>

// Picks the windowing system to use and checks that it answers, so that a missing or unreachable display is one
// sentence instead of an abort inside Qt. Under Wayland Qt can neither keep a window on top nor place it, so X11
// (XWayland) is used when it answers and the user has not picked a platform; Wayland when only it answers.
// Returns an empty text when the program can go on, otherwise the one sentence to report why it cannot.
QString ChooseDisplay();

// Has Qt send the window's image to an X server as plain image transfers rather than through shared memory, unless
// the user chose otherwise (QT_XCB_NO_MITSHM). Takes effect for an application object made after the call.
void PreferPlainX11Images();

// Whether the windowing system in use lets a program know and set where its window is (pure Wayland does not).
bool PlatformPlacesWindows();
