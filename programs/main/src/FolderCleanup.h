// Emptying folders that the system made: the temporary folder at every start,
// and the data folder when the product is taken off the machine.
#pragma once

#include <string>
#include <vector>

namespace MainProgram {

// Why folder must not be emptied, or the empty text when it may be: it must
// be an absolute path and neither "/", the home folder nor the program
// folder, nor equal to or above any of the protected folders. Folders are
// compared as they really are (links resolved), so a link to the home
// folder is refused too. A folder that does not exist is no refusal.
std::string CleanupRefusal(const std::string& folder, const std::vector<std::string>& protectedFolders);

// Deletes every file and sub-folder inside folder; the folder itself stays.
// Links are removed, never followed; a sub-folder on another file system
// (a mount point) is left alone. A file that cannot be deleted writes
// "99282781,Delete failed, <system text>" to errors.log and the walk goes
// on; a sub-folder that cannot be removed is not reported. A folder refused
// by CleanupRefusal (without protected folders) is left untouched and the
// refusal logged. Never raises.
void DeleteFolderContents(const std::string& folder);

// The temporary folder's emptying at start-up: DeleteFolderContents, refused
// also for a folder equal to or above one of protectedFolders (the data, job
// and log folders), and skipped while another process runs a job, whose
// files it may be using.
void EmptyTemporaryFolder(const std::string& folder, const std::vector<std::string>& protectedFolders);

}  // namespace MainProgram
