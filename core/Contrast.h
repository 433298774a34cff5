// SPDX-License-Identifier: Unlicense
// Text colours that stay readable on whatever window colour the desktop's palette gives: the colours the forms were
// designed with are kept exactly on a light background; on a dark one each becomes the colour of the same hue that
// reaches the contrast the web's accessibility guidelines ask of text.
#pragma once

#include <QColor>

// The contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// Whether black text reads better on the background than white: the light backgrounds the design was made for.
bool IsLightBackground(const QColor& background);

constexpr double ReadableContrast = 4.5;
// Small smoothed text never shows its colour whole in every pixel; a shade chosen a little above the mark keeps
// the strokes themselves above it.
constexpr double ChosenContrast = ReadableContrast + 0.5;

// The colour to draw design-coloured text in on background: the design colour on a light background; on a dark one
// the least light shade of its hue that reaches ChosenContrast, and text (the palette's own text colour) for a colour
// without hue (black, grey).
QColor ReadableColor(const QColor& design, const QColor& background, const QColor& text);
