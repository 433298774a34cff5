// SPDX-License-Identifier: Unlicense
// The forms' fonts: metric-compatible substitutes for the families they name, and their sizes in pixels.
#pragma once

#include <QFont>

// The forms ask for "MS Sans Serif" and "Courier New" by name. Where those are missing, the metric-compatible
// Liberation fonts keep every text inside the box it was laid out for; fontconfig's own pick is often wider.
// Safe to call more than once; needs no application object.
void InstallFontSubstitutes();

// A font of the forms' kind: a family asked for by name at a size in pixels, so the text fits its designed box
// whatever the screen's dots per inch.
QFont DesignFont(const QString& family, int pixelSize, bool bold = false);
