// SPDX-License-Identifier: Unlicense
// FuzzHistoryText: the checks the fuzzer makes of one history file's text, shared with tst_history's replay of the
// seeds.
#pragma once

#include <QByteArrayView>
#include <QString>

// Uses the bytes as a whole history file: reads it, checks every count is within what the file may hold, that what is
// written reads back as the same days and lines and is written the same again, that adding the days to themselves,
// the totals, the shares and the chart's scale and bar heights stay in range, and that the export holds the header and
// one well-formed line per day with no cell a spreadsheet would run. Reads the same bytes as a causes file too, with
// the same checks. Returns what went wrong, or an empty text.
QString FuzzHistoryText(QByteArrayView data);
