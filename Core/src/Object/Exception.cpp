#include "Object/Exception.h"

#include "IO/MSystemTime.h"
#include "Platform/FileIO.h"
#include "Platform/LogAppend.h"
#include "Platform/System.h"
#include "Thread/MCriticalSection.h"

#include <cxxabi.h>
#include <unistd.h>

#include <mutex>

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
        LogException(text.c_str());
    } catch (...) {
    }
}

const char* AddLocInfo(const char* text) {
    thread_local std::string result;
    result = WithLocInfo(text ? text : "");
    return result.c_str();
}

void LogException(const char* text) noexcept {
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
        std::string body = std::to_string(tick) + ": " + Platform::TextForLog(text ? text : "") + "\r\n";
        std::string folder;
        {
            std::lock_guard lock(LogDirMutex());
            folder = LogDir();
        }
        if (folder.find('%') != std::string::npos) return;
        for (char& c : body)
            if (c == '\r' || c == '\n') c = ' ';
        const std::string line = std::string(MSystemTime::CurrentLocal().ToStringMS().view()) + "\t" + body + "\r\n";
        if (folder.empty()) {
            Platform::WriteAll(STDERR_FILENO, line);
            return;
        }
        std::string path = folder;
        if (path.back() != '/') path += '/';
        path += "errors.log";
        Platform::AppendToLog(path, line);
    } catch (...) {
    }
}

const char* getErrorMsg() {
    const int saved = errno;
    thread_local std::string text;
    text = Platform::SystemErrorText(saved);
    return text.c_str();
}

const char* GetAppPath() { return Platform::ExecutableFolder().c_str(); }

void SetLogDir(const char* folder) {
    std::lock_guard lock(LogDirMutex());
    LogDir() = folder ? folder : "";
}

}  // namespace Core
