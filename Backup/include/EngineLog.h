// The engine's three logs in the log folder:
// - its events in "cairnstow.log" (BackupLog.h), one line each:
//     2024-03-05 21:14:09,daily,BACKUP STATUS(166): Backup Started ...
//   with the job name as the place and the process's log tag (RunFlags.h)
//   as the source;
// - its trace in "backup.log" (Logger), with process, thread and UTC time:
//     (1234|0568) 20:14:09:123 | Starting job daily.xml, verify=0, rule_id=
// - at the start of every run the run's session and its job file in
//   "jobs.log" (WriteJobRecord), passwords masked.
// Every line is appended whole under the log's lock; none of the writers
// reports a failure.
#pragma once

#include "String/MString.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

enum class EventType { Status, Warning, Error };

// "STATUS", "WARNING" or "ERROR".
const char* EventTypeWord(EventType type);

// The code of a mode-dependent event: the first letter of mode taken as a
// signed byte, modulo 100, plus base (100 Started, 200 Completed, 300
// Failed, 921 and 974 "Error: ", 922 "Unknown Error"). "Backup" with 100
// gives 166.
int ModeEventCode(const Core::MString& mode, int base);

// One event line in "cairnstow.log", the log tag of the process as source.
void LogEvent(const Core::MString& jobName, EventType type, int code, const Core::MString& text);
// A plain line (no event) in "cairnstow.log": text and CR LF.
void LogPlainLine(const Core::MString& text);

// The writer of "backup.log". Lines longer than kLineLimit bytes are cut to
// that length, still ending with CR LF; a log path longer than kPathLimit
// bytes is refused and its lines are dropped.
class Logger {
public:
    static constexpr size_t kLineLimit = 2048;
    static constexpr size_t kPathLimit = 1024;

    // The process's logger; the first call makes it, writing "backup.log".
    static Logger& GetInstance();

    // The log becomes name in the log folder (GetLogDir), or, when that is
    // empty, in the folder of the running program.
    void SetFile(const Core::MString& name);
    // The path lines go to; empty when refused.
    std::string Path();

    // One line: the prefix "(pid|tid) hh:mm:ss:mmm | " (ids padded to four
    // digits, UTC time), the message formatted in the printf manner ("%d" an
    // int, "%s" a C text, "%Li" a long long), CR LF.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The line for a message, cut as Log cuts it.
    static std::string Line(int processId, int threadId, int hour, int minute, int second, int millisecond,
                            std::string_view message);

private:
    Logger();

    std::mutex lock_;
    std::string path_;
};

// The "jobs.log" record of a run: 76 "_", "_ Session <n> Started" and every
// line of the job file, each line ending with CR LF. The value of every node
// whose name holds "ssword" (any case), plain or scrambled, reads "***".
// Each line is cut as logged texts are (TextForLog, Platform/LogAppend.h),
// and a job text beyond 64 KiB is cut there, with "... (<n> bytes)".
std::string JobRecord(uint32_t session, std::string_view jobFileText);
// Appends JobRecord to "jobs.log" in the log folder.
void WriteJobRecord(uint32_t session, std::string_view jobFileText);
