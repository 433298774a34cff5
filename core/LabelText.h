// SPDX-License-Identifier: Unlicense
// CleanLabel: what another program calls its wait, made fit to keep and to show in a terminal.
#pragma once

#include <QString>

// A character followed by more combining marks than this is drawn over its neighbours' lines; the writing systems
// that stack marks need two or three.
constexpr int MaxCombiningMarks = 4;

// The label with every control and format character and every line or paragraph separator (U+2028, U+2029) as a
// space, at most MaxCombiningMarks combining marks after any character (the rest dropped), and at most maxLength
// UTF-16 units long; a character outside the basic plane is kept whole or not at all.
QString CleanLabel(const QString& label, qsizetype maxLength);
