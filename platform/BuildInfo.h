#pragma once

#include <QString>

// Facts fixed when the program is built (see the cache variables in CMakeLists.txt).

// "1.1": major and minor number of the project version.
QString VersionText();

// The author's contact address, without scheme.
QString ContactAddress();

// The home page's host name, without scheme.
QString WebHost();
