// Telling a job's owner that a scheduled run of it could not start: the
// service's own output is root's, so the line goes where the owner looks for
// his errors, "errors.log" in his log folder (that of the watched folder
// the job file lies in).
#pragma once

#include <sys/types.h>

#include <string>

// Writes the service's line and appends "<code>,Scheduled job could not
// start: <job file>: <reason>" to the owner's "errors.log", in the form of
// that log's other lines, with the owner's own rights on files (never
// root's in a user's folder). Without a known log folder only the service's
// line is written.
void NoteFailedStart(const std::string& jobFile, uid_t owner, const std::string& reason);
