#pragma once

// The forms ask for "MS Sans Serif" and "Courier New" by name. Where those are missing, the metric-compatible
// Liberation faces keep every text inside the box it was laid out for; fontconfig's own pick is often wider.
// Safe to call more than once; needs no application object.
void InstallFontSubstitutes();
