/*
 * Builds the lines of the application event log and appends them to its file. WriteEvent adds the
 * local time and lets EventLine lay out the fields, while WriteLine escapes a plain text; both end
 * in Append. Append asks Path for the file and turns to standard error when there is none.
 */
#include "BackupLog.h"

#include "IO/MPathString.h"
#include "IO/MSystemTime.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Platform/LogAppend.h"

#include <unistd.h>

namespace {

constexpr char kLogFileName[] = "cairnstow.log";

}  // namespace

// The lambda runs once, even when several threads make the first call together. An empty result is
// kept like a path, so a process that began without a log folder stays on standard error.
const std::string& BackupLog::Path() {
    static const std::string path = [] {
        const Core::MString setting =
            Core::GetObjectRegistry()->GetString(Core::MString(Core::ConfigKeys::kConfigPrefix) + Core::ConfigKeys::kLogDir);
        const Core::MPathString folder = Core::MPathString(setting).EvalEnv();
        // Tested before the join, since an empty folder plus the file name would no longer be
        // empty and Append could not tell the case.
        if (folder.Length() == 0) return std::string();
        return std::string((folder + Core::MPathString(kLogFileName)).view());
    }();
    return path;
}

std::string BackupLog::EventLine(const Core::MString& time, const Core::MString& where, const Core::MString& source,
                                 const Core::MString& typeWord, int code, const Core::MString& text) {
    // Texts from outside (a job name, a file name in a message) are escaped,
    // so that an event stays one line.
    std::string line(time.view());
    line += ',';
    line += Core::Platform::TextForLog(where.view());
    line += ',';
    line += Core::Platform::TextForLog(source.view());
    line += ' ';
    // The type word goes in unescaped, as does the time, so callers must pass both without line
    // breaks.
    line += typeWord.view();
    line += '(';
    line += std::to_string(code);
    line += "): ";
    line += Core::Platform::TextForLog(text.view());
    line += "\r\n";
    return line;
}

void BackupLog::WriteEvent(const Core::MString& where, const Core::MString& source, const Core::MString& typeWord,
                           int code, const Core::MString& text) {
    Append(EventLine(Core::MSystemTime::CurrentLocal().ToString(), where, source, typeWord, code, text));
}

// The line end is added after the escaping, which would otherwise change it too.
void BackupLog::WriteLine(const Core::MString& text) { Append(Core::Platform::TextForLog(text.view()) + "\r\n"); }

void BackupLog::Append(const std::string& line) {
    const std::string& path = Path();
    if (path.empty()) {
        // No log folder yet: never a file in whatever folder is current.
        [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
        return;
    }
    Core::Platform::AppendToLog(path, line);
}
