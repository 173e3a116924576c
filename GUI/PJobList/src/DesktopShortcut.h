// The desktop shortcut of a job: a launcher in the desktop folder that runs
// the job with the job runner of the program folder.
#pragma once

#include <string>

namespace JobList {

// The text of the launcher that runs job: "Run <job>", the runner with
// "<job>.xml" as its one argument, the suite's icon of the desktop's theme.
// Exec is quoted by the Desktop Entry rules, so a blank or quote in a name
// stays inside its argument.
std::string DesktopEntryText(const std::string& job, const std::string& programFolder);

// The file name of the launcher of job: the name made one safe path
// component, then ".desktop".
std::string DesktopEntryFileName(const std::string& job);

// Writes the launcher of job into desktopFolder (made when missing);
// raises "Unable to create shortcut: " with the path on failure.
void CreateDesktopShortcut(const std::string& job, const std::string& desktopFolder, const std::string& programFolder);

}  // namespace JobList
