// SPDX-License-Identifier: Unlicense
// FuzzIniText: the checks the fuzzer makes of one input, shared with tst_initext's replay of the seeds.
#pragma once

#include <QByteArrayView>
#include <QString>

// Uses the bytes as a whole settings file's text: reads every name pair with all three readers and compares them with
// a reading made straight from the lines, writes a pair the bytes choose, checks that one line changed, that the
// written value reads back and nothing else reads differently, then makes a second write and checks that it changes
// the bytes as it does in the same text parsed anew. Returns what went wrong, or an empty text.
QString FuzzIniText(QByteArrayView data);
