// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

// Text colours that stay readable on whatever face the desktop's palette gives: the colours the forms were designed
// with are kept exactly on a light face; on a dark one each becomes the colour of the same hue that reaches the
// contrast the web's accessibility guidelines ask of text.

// The contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// Whether text in the palette's text colour or in black reads better on it: the faces the design was made for.
bool IsLightFace(const QColor& face);

constexpr double ReadableContrast = 4.5;
// Small smoothed text never shows its colour whole in every pixel; a shade chosen a little above the mark keeps
// the strokes themselves above it.
constexpr double ChosenContrast = ReadableContrast + 0.5;

// The colour to draw design-coloured text in on face: the design colour on a light face; on a dark face the least
// light shade of its hue that reaches ChosenContrast, and text (the palette's own text colour) for a colour without
// hue (black, grey).
QColor ReadableColor(const QColor& design, const QColor& face, const QColor& text);
