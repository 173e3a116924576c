#include "EngineLog.h"

#include "BackupLog.h"
#include "EngineFolders.h"
#include "JobText.h"
#include "RunFlags.h"

#include "IO/MSystemTime.h"
#include "Object/Exception.h"
#include "Platform/LogAppend.h"
#include "Platform/System.h"
#include "String/StringList.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

using Core::MString;

constexpr char kJobsLogName[] = "jobs.log";
constexpr char kBackupLogName[] = "backup.log";
constexpr size_t kSessionRuleLength = 76;
// The bytes of a job file that its "jobs.log" record holds at most.
constexpr size_t kJobRecordLimit = 64 * 1024;

bool HoldsPasswordName(const MString& name) {
    const std::string_view text = name.view();
    for (size_t at = 0; at + 6 <= text.size(); ++at)
        if (::strncasecmp(text.data() + at, "ssword", 6) == 0) return true;
    return false;
}

// The job-file line with a password node's value written "***"; any other
// line unchanged.
std::string MaskedJobLine(const std::string& line) {
    const size_t open = line.find('<');
    if (open == std::string::npos) return line;
    const JobText::Element element = JobText::ParseElement(MString(std::string_view(line).substr(open)));
    if (!element.isNode || !element.hasValue || !HoldsPasswordName(JobText::UnescapeQuotes(element.name)))
        return line;
    std::string masked = line.substr(0, open);
    masked += "<node name=\"";
    masked += element.name.view();
    masked += "\" value=\"***\"";
    masked += element.selfClosing ? "/>" : ">";
    return masked;
}

}  // namespace

const char* EventTypeWord(EventType type) {
    switch (type) {
        case EventType::Status: return "STATUS";
        case EventType::Warning: return "WARNING";
        case EventType::Error: return "ERROR";
    }
    return "";
}

int ModeEventCode(const MString& mode, int base) {
    const int letter = mode.Length() > 0 ? static_cast<signed char>(mode[1]) : 0;
    return letter % 100 + base;
}

void LogEvent(const MString& jobName, EventType type, int code, const MString& text) {
    Core::GuardedNoThrow(11935582, [&] {
        BackupLog::WriteEvent(jobName, GetRunFlags().logTag, MString(EventTypeWord(type)), code, text);
    });
}

void LogPlainLine(const MString& text) {
    Core::GuardedNoThrow(11935583, [&] { BackupLog::WriteLine(text); });
}

Logger::Logger() { SetFile(MString(kBackupLogName)); }

Logger& Logger::GetInstance() {
    static auto* logger = new Logger;  // never destroyed: the watchdog may log during exit
    return *logger;
}

void Logger::SetFile(const MString& name) {
    std::string folder;
    Core::GuardedNoThrow(11935584, [&] { folder = std::string(GetLogDir().view()); });
    if (folder.empty()) folder = Core::Platform::ExecutableFolder();
    if (folder.back() != '/') folder += '/';
    std::string path = folder + std::string(name.view());
    std::lock_guard guard(lock_);
    path_ = path.size() < kPathLimit ? std::move(path) : std::string();
}

std::string Logger::Path() {
    std::lock_guard guard(lock_);
    return path_;
}

std::string Logger::Line(int processId, int threadId, int hour, int minute, int second, int millisecond,
                         std::string_view message) {
    char prefix[64];
    const int length =
        std::snprintf(prefix, sizeof prefix, "(%04d|%04d) %02d:%02d:%02d:%03d | ", processId, threadId, hour, minute,
                      second, millisecond);
    std::string line(prefix, static_cast<size_t>(length));
    line += Core::Platform::TextForLog(message);
    if (line.size() > kLineLimit - 2) line.resize(kLineLimit - 2);
    line += "\r\n";
    return line;
}

void Logger::Log(const char* format, ...) {
    char message[kLineLimit];
    va_list values;
    va_start(values, format);
    const int length = std::vsnprintf(message, sizeof message, format, values);
    va_end(values);
    if (length < 0) return;
    const size_t kept = std::min(static_cast<size_t>(length), sizeof message - 1);
    const Core::SYSTEMTIME now = Core::MSystemTime::CurrentUTC().time;
    const std::string line = Line(Core::Platform::CurrentProcessId(), Core::Platform::CurrentThreadId(), now.wHour,
                                  now.wMinute, now.wSecond, now.wMilliseconds, std::string_view(message, kept));
    const std::string path = Path();
    if (!path.empty()) Core::Platform::AppendToLog(path, line);
}

std::string JobRecord(uint32_t session, std::string_view jobFileText) {
    std::string record(kSessionRuleLength, '_');
    record += "\r\n_ Session " + std::to_string(session) + " Started\r\n";
    // Cut as any logged text: each line, and the job text as a whole (a job
    // file may be megabytes of anything, and is kept whole in the job folder).
    const std::string_view kept = jobFileText.substr(0, std::min(jobFileText.size(), kJobRecordLimit));
    const Core::StringList lines = Core::StringList::FromText(kept);
    for (const std::string& line : lines.Lines()) {
        record += Core::Platform::TextForLog(MaskedJobLine(line));
        record += "\r\n";
    }
    if (kept.size() < jobFileText.size())
        record += "... (" + std::to_string(jobFileText.size()) + " bytes)\r\n";
    return record;
}

void WriteJobRecord(uint32_t session, std::string_view jobFileText) {
    Core::GuardedNoThrow(11935585, [&] {
        const Core::MPathString path = GetLogDir() + Core::MPathString(kJobsLogName);
        Core::Platform::AppendToLog(std::string(path.view()), JobRecord(session, jobFileText));
    });
}
