// SPDX-License-Identifier: Unlicense
// TSignalWatcher: signals of the operating system delivered on the event loop.
#pragma once

#include <QList>
#include <QObject>
#include <csignal>

class QSocketNotifier;

// Turns the signals it watches into a Qt signal on the thread that runs the event loop, through a self-pipe, so
// that what a signal asks for (a logout, kill or Ctrl+C closing the window; a child ending) happens the ordinary way
// instead of inside a signal handler. One watcher at a time per process; the signals' earlier handling comes back
// when it is destroyed.
class TSignalWatcher : public QObject
{
    Q_OBJECT

public:
    // The termination signals: SIGTERM, SIGHUP and SIGINT.
    explicit TSignalWatcher(QObject* parent = nullptr);
    explicit TSignalWatcher(const QList<int>& signalNumbers, QObject* parent = nullptr);
    ~TSignalWatcher() override;

signals:
    void Caught(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* FNotifier = nullptr;
    QList<int> FSignals;
    QList<struct sigaction> FEarlier;
};
