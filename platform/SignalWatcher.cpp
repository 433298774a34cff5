// SPDX-License-Identifier: Unlicense
// TSignalWatcher: the self-pipe, the handlers and the notifier that reads the pipe on the event loop.
#include "platform/SignalWatcher.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Self-pipe: the handler only writes the signal number; everything else happens in the event loop.
std::array<int, 2> SignalPipe {-1, -1};

extern "C" void onSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

TSignalWatcher::TSignalWatcher(QObject* parent) : TSignalWatcher({SIGTERM, SIGHUP, SIGINT}, parent) { }

TSignalWatcher::TSignalWatcher(const QList<int>& signalNumbers, QObject* parent)
    : QObject(parent), FSignals(signalNumbers)
{
    if (SignalPipe[0] < 0) {
        if (::pipe2(SignalPipe.data(), O_CLOEXEC | O_NONBLOCK) != 0)
            return;
    }
    FNotifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TSignalWatcher::readPipe);

    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : FSignals) {
        struct sigaction earlier
        {
        };
        ::sigaction(signalNumber, &action, &earlier);
        FEarlier << earlier;
    }
}

TSignalWatcher::~TSignalWatcher()
{
    for (qsizetype i = 0; i < FEarlier.size(); ++i)
        ::sigaction(FSignals[i], &FEarlier[i], nullptr);
}

void TSignalWatcher::readPipe()
{
    unsigned char byte = 0;
    while (::read(SignalPipe[0], &byte, 1) == 1)
        emit Caught(byte);
}
