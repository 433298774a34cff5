// SPDX-License-Identifier: Unlicense
// The floor of any command written with Qt: a program that loads QtCore and QtDBus, as quobble's commands do, and
// does nothing with them.
#include <QDBusConnection>
#include <QtGlobal>

int main()
{
    // Both libraries are used, so the linker keeps both.
    return qVersion() != nullptr && &QDBusConnection::sessionBus != nullptr ? 0 : 1;
}
