// SPDX-License-Identifier: Unlicense
// TUrlCatcher: the desktop's stand-in while it lives, so that no test starts a browser or a mail program.
#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Takes every address of the link schemes from the moment it is made until it goes: it registers itself with
// QDesktopServices for each of them and unregisters in its destructor, so no handler outlives the test that made it.
class TUrlCatcher : public QObject
{
    Q_OBJECT

public:
    TUrlCatcher()
    {
        for (const QString& scheme : Schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~TUrlCatcher() override
    {
        for (const QString& scheme : Schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    TUrlCatcher(const TUrlCatcher&) = delete;
    TUrlCatcher& operator=(const TUrlCatcher&) = delete;

    // From here on the desktop cannot open addresses of the scheme: the handler has no such slot, so openUrl reports
    // failure (with a warning naming "noSuchSlot") and nothing reaches a real program.
    void Refuse(const QString& scheme) { QDesktopServices::setUrlHandler(scheme, this, "noSuchSlot"); }

    static inline const QStringList Schemes {"http", "https", "mailto", "file", "gopher", "news", "wais", "telnet"};

    QList<QUrl> Opened;

public slots:
    void open(const QUrl& url) { Opened.append(url); }
};
