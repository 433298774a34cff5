// SPDX-License-Identifier: GPL-3.0-or-later
// TSignalWatcher: termination signals delivered as a Qt signal.
#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGHUP and SIGINT into a Qt signal on the user-interface thread, so a logout, kill or Ctrl+C
// closes the main window the ordinary way instead of ending the process inside a signal handler.
class TSignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TSignalWatcher(QObject* parent = nullptr);
    ~TSignalWatcher() override;

signals:
    void TerminationRequested(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* FNotifier = nullptr;
};
