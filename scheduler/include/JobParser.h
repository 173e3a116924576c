// The schedule part of one job file, and bringing the live schedules of that
// file up to date with it.
//
// What a file must hold: a child "Schedule" of the root (any case), before
// or after the job's other nodes; below it one node per schedule, named by
// its id ("001", "500"); below that "Type", "StartTime", "BeginDate",
// "EndDate" and "Args" once each, and any other settings. Each element counts
// by its "name" and "value" attributes only. A schedule node without exactly
// five such required children is ignored. Nodes named Sources, Targets or
// Settings are passed over whole, wherever they stand.
//
// The file is read as the job format writes it: values may hold "&", "<" and
// bytes that are not UTF-8 (expat reads a well-formed view of the file in
// which they are escaped), and ";k06s;" stands for a double quote. A symbolic
// link, anything but a regular file and a file that group or others may
// write are refused with a line: job files are private to their owner, whom
// the schedules run as. The templates "_default.xml" and
// "_restore_default.xml" are never scheduled.
#pragma once

#include "OptionList.h"

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

// The schedules a job file holds, read without touching the live ones.
struct JobFileSchedules {
    uid_t owner = 0;
    // Option lists in file order: "id", the settings by lower-case name,
    // "jobfile". Settings named "id" or "jobfile" are not taken from a file.
    std::vector<std::unique_ptr<OptionList>> accepted;
};

// Result codes of reading a job file, besides 0 and errno values.
inline constexpr int kNoParserBuffer = -4;
inline constexpr int kNotWellFormed = -5;

// Reads the schedules of the file at path: 0, an errno value (EPERM for a
// refused file), kNoParserBuffer or kNotWellFormed. Schedules accepted
// before a parse error stay in out.
int ReadJobFileSchedules(const std::string& path, JobFileSchedules& out);

class JobParser {
public:
    // Reads the file and updates the live schedules: an unchanged schedule
    // (same options, same owner) keeps running, a changed one is replaced, a
    // new one is created and activated. After a clean read, the file's live
    // schedules that it no longer holds are released, all of them when it
    // holds none; after a failed read none is. Returns the read's result.
    int open(const char* path);
};
