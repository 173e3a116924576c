// How far a write may follow the system's own resolution of a path: the
// folders on the way to a backed-up location were laid out by whoever can
// change them. A folder that only root or this process's user can change
// (owned by one of them, writable by nobody else) holds no entry that
// someone else put there, so a link in it is the machine's own layout (say
// /home on another disc) and is followed. From the first folder that
// anybody else can change (another user's home, a shared folder, /tmp) on,
// its entries may have been swapped for links since the backup, and a
// restore run as root must follow none of them.
#pragma once

#include <string>

// The first folder on the way from "/" to folder (an absolute path; folder
// itself included) whose entries someone other than root or this process's
// user can change, each folder taken as the system resolves it; folder
// itself when there is none, or when the way cannot be looked at (a missing
// folder, which the restore makes itself).
std::string FirstFolderOthersCanChange(const std::string& folder);
