// How the media strategies reach the user, the status file and the
// watchdog: every observer in their list hears each event and answers a
// number whose meaning depends on the kind of event.
#pragma once

#include "String/MString.h"

class MediaObserver {
public:
    // The kinds of event.
    static constexpr int kStatus = 0;          // first: percentage, second: task; answer 1 stop, 2 stop after erase
    static constexpr int kRequest = 1;         // first: title, second: request; answer 0 go on, 1 cancelled
    static constexpr int kLengthyOpStart = 2;  // first: the operation's name
    static constexpr int kLengthyOpEnd = 3;    // first: the operation's name

    virtual ~MediaObserver() = default;
    // An observer answers 0 to the kinds it does not handle.
    virtual int Notify(int kind, const Core::MString& first, const Core::MString& second) = 0;
};
