#include "JobSideFiles.h"

#include "Platform/FileIO.h"
#include "Platform/LogAppend.h"
#include "Platform/NamedLock.h"
#include "Platform/System.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// ext4 flushes the data of a file that is renamed over another one (its
// replace-by-rename safeguard), about a millisecond per write on a local
// disk. Exchanging the two names and then removing the old file is as atomic
// for readers (the path always names a whole file) and costs no flush. Where
// the file does not exist yet, or the file system cannot exchange names, a
// plain rename does.
bool MoveOver(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

bool JobEngineRuns() { return Core::Platform::NamedLock::IsHeld(kJobLockName); }

std::string ShownTask(const Core::StringList& status, bool engineRuns) {
    std::string task = status.Value("CurrentTask");
    // A backup that ends "Starting Verify" hands the job on to its verify
    // run, which takes the lock a moment later.
    if (!engineRuns && task != "Done" && task != "Starting Verify") task = "Failed";
    return task;
}

std::string JobSideFile(const Core::MString& jobPath, const char* extension) {
    const std::string_view path = jobPath.view();
    if (path.empty()) return {};
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const bool dotInName = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
    std::string side(dotInName ? path.substr(0, dot) : path);
    side += extension;
    return side;
}

void AddJobSideEntry(std::string& record, std::string_view name, std::string_view value) {
    if (value.empty()) return;
    record += name;
    record += '=';
    // In the logs' escaped form: a line feed in the current file's name would
    // end the entry and start a line of its own.
    record += Core::Platform::TextForLog(value);
    record += "\r\n";
}

bool WriteJobSideFile(const std::string& path, std::string_view record) {
    const std::string temporary = path + "." + std::to_string(Core::Platform::CurrentThreadId()) + ".tmp";
    Core::Platform::FileDescriptor file(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!file.IsOpen()) return false;
    int error = Core::Platform::WriteAll(file.Get(), record);
    if (const int closeError = file.Close(); error == 0) error = closeError;
    if (error == 0 && !MoveOver(temporary, path)) error = errno;
    if (error == 0) return true;
    ::unlink(temporary.c_str());
    errno = error;
    return false;
}

bool ReadJobSideFile(const std::string& path, Core::StringList& entries) {
    const Core::Platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string text;
    if (!file.IsOpen() || Core::Platform::ReadAll(file.Get(), text) != 0) return false;
    entries.SetText(text);
    return true;
}

bool WriteJobRequest(const std::string& requestPath, const Core::MString& title, const Core::MString& request) {
    std::string record;
    AddJobSideEntry(record, "Title", title.view());
    AddJobSideEntry(record, "Request", request.view());
    return WriteJobSideFile(requestPath, record);
}

bool WriteJobAction(const std::string& actionPath, const Core::MString& action) {
    std::string record;
    AddJobSideEntry(record, "Action", action.view());
    return WriteJobSideFile(actionPath, record);
}
