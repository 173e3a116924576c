// Finding and ending other programs by name, through /proc.
//
// A program's name is the file name of its executable (the target of
// /proc/<pid>/exe); where that cannot be read (another user's process), the
// file name of its first argument; failing that, the kernel's command name.
// Names are compared whole, ignoring ASCII case, with a trailing ".exe"
// dropped from both sides: "cwjob" matches "CWJOB" and "cwjob.exe" but
// neither "cwjob2" nor "job".
//
// End is a polite SIGTERM first and SIGKILL only when the process has not
// ended after a grace period; KillProcessByName ends at once with SIGKILL.
// Only processes of the calling user are ended unless a caller asks for
// another user's on purpose (a root service acting for the owner of a
// request).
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
    std::string name;          // the program name (see above), as read
    uint64_t startTicks = 0;   // start time in clock ticks since boot: tells a reused id apart
};

// Every process that can be read now, in the order of /proc.
std::vector<Entry> List();

// Whether name and a listed program name are the same by the rule above.
bool SameProgramName(std::string_view name, std::string_view listed);

// Whether a process named name runs: whatever its user, or with sameUserOnly
// one whose real user is the calling user.
bool IsProcessRunning(std::string_view name, bool sameUserOnly = false);

// The first process named name whose real user is owner (any user's with
// kAnyUser); false when there is none.
bool FindFirst(std::string_view name, uid_t owner, Entry& found);

// The process pid as List would list it; false when none runs under that id
// (or only a zombie) or it cannot be read.
bool Read(pid_t pid, Entry& found);

// Whether the process that entry was listed from still runs: an ended one, a
// zombie and one whose id was reused all count as gone.
bool IsAlive(const Entry& entry);

// Sends SIGTERM to the process and, when it still runs after graceMs, SIGKILL.
// Waits up to graceMs more for it to go. 0 when it has ended, else the errno
// of the failing kill, or ETIMEDOUT when it outlived SIGKILL's wait.
int End(const Entry& entry, uint32_t graceMs);

// Sends SIGKILL to every process named name of the calling user (never to the
// calling process) and waits for none of them. The number signalled.
int KillProcessByName(std::string_view name);

}  // namespace Process
