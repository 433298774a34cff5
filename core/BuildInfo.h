// SPDX-License-Identifier: Unlicense
// Facts fixed when the program is built (the project version and the cache variables in CMakeLists.txt).
#pragma once

#include <QString>

// "1.1": major and minor number of the project version.
QString VersionText();

// "1.1.0": the whole project version, as the package carries it.
QString FullVersionText();

// The author's contact address, without scheme.
QString ContactAddress();

// The home page's host name, without scheme.
QString WebHost();
