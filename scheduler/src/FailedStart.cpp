/*
 * Reports a job that could not start in two places: the service's output first, then the
 * errors.log of the watched folder that Schedule_Manager finds for the job file. The append runs
 * under a scope object that switches this thread's file-system user and group to the owner's and
 * restores them on return.
 */
#include "FailedStart.h"

#include "IO/MSystemTime.h"
#include "Platform/LogAppend.h"
#include "Platform/System.h"
#include "ScheduleOutput.h"
#include "Schedule_Manager.h"

#include <sys/fsuid.h>
#include <unistd.h>

#include <pwd.h>

#include <vector>

using ScheduleOutput::WriteLine;

namespace {

constexpr int kFailedStartCode = 47120385;

// Takes the owner's identity for file access on this thread only, and gives
// it back when it goes.
class OwnersFileRights {
public:
    explicit OwnersFileRights(uid_t owner) {
        // Nothing is switched when the process is not root or the owner is; taken_ stays false, so
        // the destructor leaves the ids alone.
        if (::geteuid() != 0 || owner == 0) return;
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        const gid_t group = ::getpwuid_r(owner, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr
                                ? found->pw_gid
                                : static_cast<gid_t>(owner);
        ::setfsgid(group);
        ::setfsuid(owner);
        taken_ = true;
    }
    ~OwnersFileRights() {
        if (!taken_) return;
        ::setfsuid(::geteuid());
        ::setfsgid(::getegid());
    }
    // A copy would give the identity back a second time, perhaps while the original is still
    // needed.
    OwnersFileRights(const OwnersFileRights&) = delete;
    OwnersFileRights& operator=(const OwnersFileRights&) = delete;

private:
    bool taken_ = false;
};

}  // namespace

void NoteFailedStart(const std::string& jobFile, uid_t owner, const std::string& reason) {
    WriteLine("Schedule::execute_win32_schedule() Job [%s] could not start: %s!\n", jobFile.c_str(), reason.c_str());
    WatchedFolder folder;
    if (!Schedule_Manager::instance()->folder_of(jobFile, folder) || folder.logFolder.empty()) return;
    const std::string message = "Scheduled job could not start: " + jobFile + ": " + reason;
    const std::string line = std::string(Core::MSystemTime::CurrentLocal().ToStringMS().view()) + "\t" +
                             std::to_string(static_cast<int32_t>(Core::Platform::TickCount())) + ": " +
                             std::to_string(kFailedStartCode) + "," + Core::Platform::TextForLog(message) + "\r\n";
    // Must stand before the append and outlive it, so that the log is written as the owner.
    const OwnersFileRights rights(owner);
    Core::Platform::AppendToLog(folder.logFolder + "/errors.log", line);
}
