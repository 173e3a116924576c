// The default jobs and action templates that ship in the program folder and
// that an install puts into the user's folders; the template of new jobs,
// which every start makes sure of.
#pragma once

#include <string>

namespace MainProgram {

// The program folder's sub-folder of the default jobs.
inline constexpr char kDefaultJobsFolder[] = "DefaultJobs";

// Copies every file of source into target under the same name, replacing a
// file of that name (whole or not at all, never through a link planted
// there); the copies are the user's alone (0600), since jobs can hold
// passwords. Sub-folders and whatever is no file are passed over, as are
// files that cannot be read or written: nothing is reported.
void CopyFolderFiles(const std::string& source, const std::string& target);

// The template of new jobs, "_default.xml": the editor makes every new job
// from it, and a job without its settings cannot run. A start that finds
// none in jobFolder (the install never ran, or the user removed it) copies
// the one of programFolder's "DefaultJobs" there as CopyFolderFiles does; a
// template already there, the user's own or one that "Make Job Settings
// Default" wrote, is never touched.
void ProvideJobTemplate(const std::string& programFolder, const std::string& jobFolder);

}  // namespace MainProgram
