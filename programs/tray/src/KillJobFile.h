// The kill-job file "_kill.xml": a job with one schedule of the type
// "KillJob", which the scheduler turns into the ending of the running job
// runner. The tray writes it into the job folder and never deletes it.
#pragma once

#include <string>

namespace Tray {

inline constexpr char kKillJobFileName[] = "_kill.xml";

// The file's text: 18 lines in the job text format, each ended by CR LF.
std::string KillJobText();

// Writes the file into jobFolder (ending with "/") whole, mode 0600 as the
// scheduler asks of job files; 0, or the errno of the failing step.
int WriteKillJobFile(const std::string& jobFolder);

}  // namespace Tray
