// The probe of one drive: can its root be listed? A dead network drive must
// not hang the drive list, so each probe runs on a thread of its own, which
// may outlive the list that waits for it (the plug-in stays loaded).
#pragma once

#include "Object/MReference.h"
#include "Thread/MRunnable.h"

#include <atomic>
#include <string>

class CheckAvail : public Core::MRunnable {
public:
    // Starts a probe of root on a thread of its own and returns at once.
    static Core::MReference<CheckAvail> Start(const std::string& root);

    explicit CheckAvail(std::string root) : root_(std::move(root)) {}

    // Opens the root for listing (an empty root lists too on Linux, so no
    // helper folder is made in it). A listed root that holds "cwmedia.ini"
    // with a line "name=NAME" makes the path variable %NAME% stand for the
    // root (MPathString::AddInternalEnv), whatever the drive is mounted as;
    // a marker that cannot be read registers nothing. Done is set at the end,
    // whatever failed. Stop does not shorten it.
    void Run() override;

    bool Done() const { return done_.load(std::memory_order_acquire); }
    bool Available() const { return available_.load(std::memory_order_acquire); }

private:
    std::string root_;
    std::atomic<bool> available_{false};
    std::atomic<bool> done_{false};
};
