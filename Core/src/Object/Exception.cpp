#include "Object/Exception.h"

#include "IO/MSystemTime.h"
#include "Platform/FileIO.h"
#include "Platform/LogAppend.h"
#include "Platform/System.h"
#include "Thread/MCriticalSection.h"

#include <cxxabi.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

namespace Core {

Exception::Exception(std::string message, const char* file, int line)
    : message_(std::move(message)), file_(file ? file : ""), line_(line) {}

Exception::~Exception() = default;

EExternal::~EExternal() = default;

namespace {

std::string Join(int code, std::string_view message) {
    std::string text = std::to_string(code);
    text += ',';
    text += message;
    return text;
}

std::mutex& LogDirMutex() {
    static auto* m = new std::mutex;  // never destroyed: errors may be logged during exit
    return *m;
}

std::string& LogDir() {
    static auto* dir = new std::string;
    return *dir;
}

// Until the log folder is first set, a line goes to standard error in the
// terminal's form and is kept, so that the log gets it once it has a folder.
bool& LogDirEverSet() {
    static bool set = false;
    return set;
}

std::vector<std::string>& EarlyLines() {
    static auto* lines = new std::vector<std::string>;
    return *lines;
}

constexpr size_t kEarlyLinesKept = 64;

// A log text as a person reads it on a terminal: "<program>: <text>",
// without the function codes in front and the thread marks behind.
std::string TerminalLine(std::string_view text) {
    if (const size_t marks = text.find("[MTID:"); marks != std::string_view::npos) text = text.substr(0, marks);
    for (;;) {
        size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
        if (digits == 0 || digits == text.size() || text[digits] != ',') break;
        text.remove_prefix(digits + 1);
    }
    // A text logged with an empty system text ends in ", ".
    if (text.ends_with(", ")) text.remove_suffix(2);
    std::string line = std::string(program_invocation_short_name) + ": " + Platform::CutForLog(text);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 32) c = '?';
    return line + "\n";
}

// Appends the stamped line to "errors.log" in folder, or, while no folder
// was ever set, shows terminalText (TerminalLine of the text when empty) on
// standard error and keeps the line for the folder to come.
void WriteLogLine(const std::string& line, std::string_view text, const std::string& terminalText) {
    std::string folder;
    {
        std::lock_guard lock(LogDirMutex());
        folder = LogDir();
        if (folder.empty() && !LogDirEverSet() && EarlyLines().size() < kEarlyLinesKept) EarlyLines().push_back(line);
    }
    if (folder.find('%') != std::string::npos) return;
    if (folder.empty()) {
        Platform::WriteAll(STDERR_FILENO, terminalText.empty() ? TerminalLine(text) : terminalText);
        return;
    }
    std::string path = folder;
    if (path.back() != '/') path += '/';
    path += "errors.log";
    Platform::AppendToLog(path, line);
}

// text with the location marks appended once. A value of its own, so that a
// failure handled while the process exits (in a static object's destructor,
// after the thread's own objects are gone) still gets its marks.
std::string WithLocInfo(std::string text) {
    if (text.find("[MTID:") != std::string::npos) return text;
    text += "[MTID:" + std::to_string(GetMainThread()) + "]";
    text += "[TID:" + std::to_string(Platform::CurrentThreadId()) + "]";
    text += "[PID:" + std::to_string(Platform::CurrentProcessId()) + "]";
    return text;
}

// The text of the failure being handled, extended by functionCode.
std::string CaughtText(int functionCode) {
    try {
        throw;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (const EExternal& e) {
        return Join(functionCode, e.Message());
    } catch (const Exception& e) {
        return Join(functionCode, e.Message());
    } catch (...) {
        return Join(functionCode, "Unknown Error");
    }
}

// LogException, with terminalText shown in place of the text's own form
// while the log has no folder.
void LogText(const char* text, const std::string& terminalText) noexcept {
    // Stamping the line formats a time; should that fail, its own report would
    // come back here. Such a nested line is dropped instead of recursing.
    thread_local bool writing = false;
    if (writing) return;
    struct Writing {
        Writing() { writing = true; }
        ~Writing() { writing = false; }
    } mark;
    try {
        const int32_t tick = static_cast<int32_t>(Platform::TickCount());
        // Line breaks become blanks, as the error log always wrote them (a
        // session line ends with one); any other control character is escaped.
        std::string plain(text ? text : "");
        for (char& c : plain)
            if (c == '\r' || c == '\n') c = ' ';
        const std::string body = std::to_string(tick) + ": " + Platform::TextForLog(plain) + "  ";
        const std::string line = std::string(MSystemTime::CurrentLocal().ToStringMS().view()) + "\t" + body + "\r\n";
        WriteLogLine(line, text ? text : "", terminalText);
    } catch (...) {
    }
}

}  // namespace

void Raise(int raiseCode, std::string_view message, SourceLocation where) {
    throw Exception(Join(raiseCode, message), where.file_name(), static_cast<int>(where.line()));
}

void RaiseWithSystemText(int raiseCode, std::string_view message, int errorNumber,
                         SourceLocation where) {
    std::string text = Join(raiseCode, message);
    text += ", ";
    text += Platform::SystemErrorText(errorNumber);
    throw Exception(std::move(text), where.file_name(), static_cast<int>(where.line()));
}

void RethrowWithCode(int functionCode, SourceLocation where) {
    std::string text = WithLocInfo(CaughtText(functionCode));
    LogException(text.c_str());
    throw Exception(std::move(text), where.file_name(), static_cast<int>(where.line()));
}

std::string LogCaught(int functionCode) {
    try {
        std::string text = WithLocInfo(CaughtText(functionCode));
        LogException(text.c_str());
        return text;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        return {};
    }
}

void LogError(int code, std::string_view message, int errorNumber) noexcept {
    try {
        std::string text = Join(code, message);
        text += ", ";
        text += Platform::SystemErrorText(errorNumber);
        // On a terminal the reason is the message's, after a colon.
        std::string shown(message);
        if (errorNumber != 0) shown += ": " + Platform::SystemErrorText(errorNumber);
        LogText(text.c_str(), TerminalLine(shown));
    } catch (...) {
    }
}

const char* AddLocInfo(const char* text) {
    thread_local std::string result;
    result = WithLocInfo(text ? text : "");
    return result.c_str();
}

void LogException(const char* text) noexcept { LogText(text, {}); }

const char* getErrorMsg() {
    const int saved = errno;
    thread_local std::string text;
    text = Platform::SystemErrorText(saved);
    return text.c_str();
}

const char* GetAppPath() { return Platform::ExecutableFolder().c_str(); }

void SetLogDir(const char* folder) {
    std::vector<std::string> early;
    {
        std::lock_guard lock(LogDirMutex());
        LogDir() = folder ? folder : "";
        if (LogDirEverSet()) return;
        LogDirEverSet() = true;
        early.swap(EarlyLines());
    }
    // A folder not made yet gets none of them: they were shown, and a log
    // that cannot be written would count against the run.
    const std::string path = folder ? folder : "";
    struct stat info {};
    if (early.empty() || path.find('%') != std::string::npos || ::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    for (const std::string& line : early) Platform::AppendToLog(path + (path.back() == '/' ? "" : "/") + "errors.log", line);
}

}  // namespace Core
