// The folders the engine works in, from the settings ("config/..."), each
// with its path variables expanded; and the value of a job node.
#pragma once

#include "IO/MPathString.h"
#include "JobNode.h"
#include "String/MString.h"

// "config/log_dir", expanded.
Core::MPathString GetLogDir();
// "config/appdata", expanded, with one "/" appended; when that setting is
// empty, the data folder in use (never "/").
Core::MString GetAppDataDir();
// "config/job_dir", expanded.
Core::MPathString GetJobDir();
// "config/script_dir", expanded; when empty, the program folder +
// "ActionTemplates". Commands of a job run in this folder.
Core::MPathString GetScriptDir();

// The value of the node found at path below job; the empty text when there
// is none.
Core::MString GetJobValue(JobNodeRef job, const Core::MString& path);
