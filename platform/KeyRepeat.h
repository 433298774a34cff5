// SPDX-License-Identifier: Unlicense
// Key repeats as the windowing system reports them: a held key's repeats as presses alone where it can say so.
#pragma once

// Asks the X server to report a held key's repeats as further presses alone, without the release before each one
// (the keyboard extension's "detectable auto-repeat"), so that every release the program sees is the hand's. On its
// own, an X server sends a release and a press for each repeat, and a busy program can take the release for the
// hand's before the press behind it arrives. True where the server agreed; elsewhere (Wayland, the offscreen
// platform, a server without the extension) nothing changes, and repeats arrive as before.
bool AskForPressOnlyKeyRepeats();
