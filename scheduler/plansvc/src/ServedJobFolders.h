// The job folders one scheduler service serves: its own user's, and, for a
// service run by root, every user's own job folder as that user's programs
// find it.
#pragma once

#include "SchedulerSettings.h"
#include "Schedule_Manager.h"

#include <string>
#include <vector>

// Names the users served besides the service's own (comma-separated login
// names) in place of every account: a test's service serves the accounts of
// its own, never the machine's.
inline constexpr char kServedUsersVariable[] = "CAIRNSTOW_SERVICE_USERS";

// A user's folders as his programs find them when started with the folders
// a scheduled job gets (HOME from his passwd entry, the XDG folders at their
// defaults below it): the data folder "~/.local/share/Morvane/Cairnstow/2",
// and in it "cairnstow.ini" (read only when it is a regular file of his,
// never through a link), whose "job_dir" and "log_dir" lines override those
// of the program folder's default settings file. cairnstowFolder stands for
// "%cairnstow%".
struct UserFolders {
    std::string dataFolder;
    std::string jobFolder;
    std::string logFolder;
};
UserFolders FoldersOfUser(uid_t uid, const std::string& home, const std::string& cairnstowFolder);

// The service's own job folder (settings), then, when the service runs as
// root, the job folder of each account of the passwd database (or of
// kServedUsersVariable) that has a home folder of its own and whose job
// folder exists and is his.
std::vector<WatchedFolder> ServedJobFolders(const SchedulerSettings& settings, const std::string& cairnstowFolder);
