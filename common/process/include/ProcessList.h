// Finding and ending other programs by name, through /proc.
//
// A program's name is the file name it was started from: the kernel's
// command name, or, where that is cut at 15 characters, the file name of its
// first argument when that begins with the command name. Names match exactly,
// case included: "cwjob" is neither "cwjob2" nor "CWJOB", and a program
// started through a symbolic link is named after the link.
//
// Ending a process is a polite SIGTERM first and SIGKILL only when it has not
// ended after a grace period. Only processes of the calling user are ended
// unless a caller asks for another user's on purpose (a root service acting
// for the owner of a request).
//
// Every call takes a fresh look at /proc and keeps no state, so calls may run
// on any thread at once. Nothing raises: a process that ends while it is being
// read is simply not listed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Process {

// Any user: for FindFirst's owner.
inline constexpr uid_t kAnyUser = static_cast<uid_t>(-1);

struct Entry {
    pid_t pid = 0;
    uid_t uid = 0;             // the real user id
    std::string name;          // the program name (see above)
    uint64_t startTicks = 0;   // start time in clock ticks since boot: tells a reused id apart
};

// Every process that can be read now, in the order of /proc.
std::vector<Entry> List();

// Whether a process named name runs, whatever its user.
bool IsProcessRunning(std::string_view name);

// The first process named name whose real user is owner (any user's with
// kAnyUser); false when there is none.
bool FindFirst(std::string_view name, uid_t owner, Entry& found);

// Whether the process that entry was listed from still runs: an ended one, a
// zombie and one whose id was reused all count as gone.
bool IsAlive(const Entry& entry);

// Sends SIGTERM to the process and, when it still runs after graceMs, SIGKILL.
// Waits up to graceMs more for it to go. 0 when it has ended, else the errno
// of the failing kill, or ETIMEDOUT when it outlived SIGKILL's wait.
int End(const Entry& entry, uint32_t graceMs);

// Sends SIGTERM to every process named name of the calling user and waits for
// none of them. The number of processes signalled.
int KillProcessByName(std::string_view name);

}  // namespace Process
