// SPDX-License-Identifier: Unlicense
// TWindowMark: a mark in the user's runtime folder that a window of a session bus runs, which a start reads in
// microseconds before it asks the bus.
#pragma once

#include <QByteArray>

// A file in $XDG_RUNTIME_DIR, named after the session bus's address, that the window holds a lock on while it runs;
// the lock goes with the process, however it ends. Only a hint: where the mark cannot be made or read, a start asks
// the bus as if a window ran.
class TWindowMark
{
public:
    // Takes the mark for the window of the bus at busAddress, if it can.
    explicit TWindowMark(const QByteArray& busAddress);
    ~TWindowMark();
    TWindowMark(const TWindowMark&) = delete;
    TWindowMark& operator=(const TWindowMark&) = delete;

    bool Taken() const { return FFd >= 0; }

    // False only when no process holds the mark of that bus: then no window runs on it.
    static bool Held(const QByteArray& busAddress);

private:
    int FFd = -1;
};
