// How the restore-from page reads the name of a backup: the plain path it
// keeps for the file dialog, and the backup named on the program's command
// line. The URL it opens is the backup's root (Core::BackupRootUrl, the one
// the job engine reads the backup's own files at). Paths keep their case.
#pragma once

#include <string>
#include <vector>

namespace RestoreSource {

// The file a backup of this system holds in its reserved folder.
inline constexpr char kMarkerFile[] = "cw20_a9f8002ac1372211/loc_map.ini";

// The name without blanks at its ends, every "\" a "/".
std::string CleanName(const std::string& name);

// Whether a cleaned name is too short to name a backup (4 characters or
// fewer): the opening then clears the page's job.
bool TooShort(const std::string& cleaned);

// The text without every leading "scheme://": "cwa:///home/ann/Daily.cwa"
// gives "/home/ann/Daily.cwa".
std::string PlainPath(std::string text);

// The backup the program was started with: its arguments (after the program
// name) joined by blanks, when they name a ".cwa" file (any case); "" when
// they do not.
std::string CommandLineBackup(const std::vector<std::string>& arguments);

}  // namespace RestoreSource
