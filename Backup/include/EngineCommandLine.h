// The engine's command line: the job file first, then "-c" with the verify
// level and "-r" with the schedule id, as in
//
//     cwjob "Daily Backup.xml" -c5 -r12
//
// Switches are found only after the first argument, their values follow
// them without a blank. Matching ignores letter case, but every value comes
// back as written, so "Daily Backup.xml" opens that very file.
#pragma once

#include "String/MString.h"

#include <string>
#include <vector>

// Every argument after the program name, each followed by one blank.
Core::MString GetArgumentLine();
Core::MString GetArgumentLine(const std::vector<std::string>& processArguments);

// The value of one item of the process's command line (see the next one).
Core::MString GetArgument(const Core::MString& key);
// The value of one item of argumentLine:
// - an empty line gives the empty text;
// - "job": the text up to and including the first ".xml" (any case),
//   trimmed; empty when the line holds no ".xml";
// - a key of two or more characters that begins with "-": the text after the
//   first " " + key up to the next blank, trimmed; empty when absent;
// - the empty key: the whole line; any other key: the empty text.
Core::MString GetArgument(const Core::MString& key, const Core::MString& argumentLine);

// GetArgument("job").
Core::MString GetJobArgument();

// The values the job start-up reads from the command line.
struct CommandLineValues {
    int verifyLevel = 0;            // "-c", 0 when absent or no number
    Core::MString scheduleId{""};  // "-r"
    Core::MString jobArgument{""};  // "job"
};
CommandLineValues ReadCommandLineValues(const Core::MString& argumentLine);
