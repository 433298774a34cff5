#pragma once

#include <QByteArrayView>
#include <QString>

// Uses the bytes as a whole settings file in the given directory: reads every name pair with all three readers,
// writes one key chosen by the bytes, and checks the file's invariants. Returns what went wrong, or an empty text.
QString FuzzIniFile(QByteArrayView data, const QString& directory);
