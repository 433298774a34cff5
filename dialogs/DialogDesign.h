// SPDX-License-Identifier: Unlicense
// What the two information dialogs share in their looks.
#pragma once

#include <QSize>

class QDialog;
class QLabel;
class THyperLink;

// Before setupUi: makes the forms' font names resolve to fonts that fit the designed boxes.
void PrepareDialogDesign();

// After setupUi: the 8-point dialog font and a fixed client size, like a dialog frame that cannot be resized.
void ApplyDialogDesign(QDialog& dialog, const QSize& clientSize);

// Puts the dialog in the middle of the screen it is on.
void CentreOnScreen(QDialog& dialog);

// Labels that size themselves to their text. The substituted font runs a few pixels wider than the one the forms
// were laid out with, so a one-line label widens rather than cut its text, and a wrapped label that would just
// miss one line widens by those few pixels instead of dropping its last word onto a line nobody left room for.
void FitLabelToText(QLabel& label);

// A link of the dialog that the desktop could not open says so in a message naming the address; the link itself
// reports the failure only to its own handler, and a click that does nothing would leave the person guessing.
void ReportLinkFailures(THyperLink& link, QDialog& dialog);
