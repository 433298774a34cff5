// SPDX-License-Identifier: Unlicense
// The window's metrics textfile, kept current once a minute when the settings name a folder for it.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class TWaitingSession;

// The settings key naming node_exporter's textfile folder; unset, empty or not an absolute path: no textfile.
inline const QString MetricsTextfileDirKey = QStringLiteral("MetricsTextfileDir");

// While the returned object lives, the session's metrics go to the folder the settings file names, at once, then once
// a minute after the history is saved, and a last time when it goes (with nothing waiting). Nothing when no folder is
// named: the window then does no work for it at all.
std::unique_ptr<QObject> StartMetricsTextfile(TWaitingSession& session, const QString& settingsFile);
