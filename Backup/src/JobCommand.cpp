#include "JobCommand.h"

#include "EngineFolders.h"
#include "EngineLog.h"
#include "JobStatusFiles.h"
#include "StopRequest.h"

#include "IO/MPathString.h"
#include "Object/Exception.h"
#include "Platform/System.h"
#include "String/StringList.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Core::MString;

constexpr int kRunJobCommandCode = 20085165;
constexpr int kTickMs = 100;
constexpr int kWaitStepMs = 250;

// Codes 0 to 32, as the item's ends are trimmed.
MString TrimControls(const MString& text) {
    const std::string_view view = text.view();
    size_t start = 0, end = view.size();
    while (start < end && static_cast<unsigned char>(view[start]) <= 32) ++start;
    while (end > start && static_cast<unsigned char>(view[end - 1]) <= 32) --end;
    return MString(view.substr(start, end - start));
}

bool Holds(const MString& text, const char* part) { return text.Pos(MString(part)) > 0; }

// The value of ";<name>" in options, up to the next ";"; "" when absent.
std::string OptionValue(const MString& options, const char* name) {
    const std::string_view view = options.view();
    const std::string key = std::string(";") + name;
    const size_t at = view.find(key);
    if (at == std::string_view::npos) return {};
    const size_t start = at + key.size();
    const size_t end = view.find(';', start);
    return std::string(view.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

// A whole number of seconds, or fallback when the text is no number.
int Seconds(const std::string& text, int fallback) {
    if (text.empty()) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0') return fallback;
    return static_cast<int>(std::clamp(value, -1000000L, 1000000L));
}

void WriteWaitStatus(const MString& task, int progress) {
    if (StatusUpdate* status = GetStatusUpdate()) status->WriteStatus(task, progress, 0);
}

// "::wait;n;": n seconds in steps of 250 ms, showing the progress.
void Wait(const MString& item, const MString& options) {
    const int first = item.Pos(';');
    const int second = first > 0 ? item.Pos(';', first + 1) : 0;
    const MString number = second > 0 ? item.SubString(first + 1, second - first - 1) : MString("");
    const int seconds = Seconds(std::string(number.view()), 1);
    const std::string taskOption = OptionValue(options, "task=");
    const MString task = taskOption.empty() ? MString("Waiting") : MString(std::string_view(taskOption));
    const int steps = 4 * seconds;
    for (int step = 0; step < steps; ++step) {
        if (!SleepUnlessStopped(kWaitStepMs)) return;  // the run is being stopped: nothing to wait for
        WriteWaitStatus(task, step * 100 / steps);
    }
    WriteWaitStatus(task, 100);
}

// Waits for the started item within the limits its options set.
void WaitForCommand(const MString& item, const MString& options, const MString& jobBase) {
    const int minimum = 10 * Seconds(OptionValue(options, "min_time="), 5);
    const int expected = 10 * Seconds(OptionValue(options, "exp_time="), 10);
    const int limit = 10 * Seconds(OptionValue(options, "timeout="), 10);
    const std::string taskOption = OptionValue(options, "task=");
    const MString task = taskOption.empty() ? MString("Executing Job Command") : MString(std::string_view(taskOption));
    ProcessTask& process = GetProcessTask();
    int tick = 0;
    while (tick < limit && (!process.IsFinished() || tick < minimum)) {
        Core::Platform::SleepMs(kTickMs);
        const int progress = expected > 0 ? std::clamp(tick * 100 / expected, 0, 100) : -1;
        WriteWaitStatus(task, progress);
        ++tick;
    }
    if (tick >= limit && !process.IsFinished())
        LogEvent(jobBase, EventType::Warning, 938, MString("Command Timed Out: ") + item);
}

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The file that the first word of a command names, as it is started: one
// named without "/" that the script folder holds is taken from there, else
// the first executable file of that name in PATH (as the program is searched
// at its start); a relative one with "/" is taken from the script folder.
// Empty when nothing is found.
std::string ProgramFile(const std::string& name, const std::string& folder) {
    if (name.empty()) return {};
    if (name.front() == '/') return name;
    const std::string local = folder + "/" + name;
    if (name.find('/') != std::string::npos || ::access(local.c_str(), F_OK) == 0) return local;
    const char* path = std::getenv("PATH");
    for (std::string_view rest = path != nullptr ? path : ""; !rest.empty();) {
        const size_t colon = rest.find(':');
        const std::string_view entry = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        // An empty entry is the current folder: the command's own.
        const std::string candidate = (entry.empty() ? folder : std::string(entry)) + "/" + name;
        if (IsExecutableFile(candidate)) return candidate;
    }
    return {};
}

// The command's arguments, its first word made the file ProgramFile finds
// (left as written when none is found, so that the start fails on it).
std::vector<std::string> ProgramArguments(const MString& command, const std::string& folder) {
    std::vector<std::string> argv = Core::Platform::SplitCommandLine(command.view());
    if (!argv.empty())
        if (std::string file = ProgramFile(argv[0], folder); !file.empty()) argv[0] = std::move(file);
    return argv;
}

// Whether the first word of command names an executable file: a program, or
// a script that runs through its own "#!" line, whatever its name ends in.
bool NamesProgram(const MString& command, const std::string& folder) {
    const std::vector<std::string> argv = Core::Platform::SplitCommandLine(command.view());
    return !argv.empty() && IsExecutableFile(ProgramFile(argv[0], folder));
}

// Whether the desktop's opener has something to open: a file (in the script
// folder when relative) or an address such as "https://...".
bool NamesDocument(const MString& command, const std::string& folder) {
    const std::string text(command.view());
    if (text.empty()) return false;
    if (text.find("://") != std::string::npos) return true;
    const std::string path = text.front() == '/' ? text : folder + "/" + text;
    return ::access(path.c_str(), F_OK) == 0;
}

}  // namespace

MString FillPlaceholders(const MString& item, const MString& jobBase, const MString& backupFile,
                         const MString& jobResult) {
    std::string text(item.view());
    size_t from = 0;
    for (;;) {
        const size_t open = text.find('%', from);
        if (open == std::string::npos) break;
        const size_t close = text.find('%', open + 1);
        if (close == std::string::npos) break;
        const std::string name = text.substr(open + 1, close - open - 1);
        const std::string placeholder = text.substr(open, close - open + 1);
        const MString upper = MString(std::string_view(name)).UpperCase();
        MString value("");
        if (upper == MString("JOB_NAME")) value = jobBase;
        if (value.Length() == 0 && upper == MString("BACKUP_FILE")) value = backupFile;
        if (value.Length() == 0 && upper == MString("JOB_RESULT")) value = jobResult;
        if (value.Length() == 0) {
            const MString expanded = Core::MPathString(MString(std::string_view(placeholder))).EvalEnv();
            if (expanded.view() != placeholder) value = expanded;
        }
        if (value.Length() == 0) {
            // Unresolved: it stays, and its closing "%" may open the next one.
            from = close;
            continue;
        }
        text.replace(open, placeholder.size(), value.view());
        from = open + static_cast<size_t>(value.Length());  // inserted text is not searched again
    }
    return MString(std::string_view(text));
}

int RunJobCommand(MString command, MString jobPath, MString backupFile, MString jobResult) {
    int notStarted = 0;
    Core::Guarded(kRunJobCommandCode, [&] {
        command = command.Trim();
        if (command.Length() == 0) return;
        const int xml = jobPath.LowerCase().Pos(MString(".xml"));
        const MString jobBase = xml > 0 ? jobPath.Left(xml) : jobPath;
        for (const std::string& piece : Core::SplitCommaText(command.view())) {
            MString item = TrimControls(MString(std::string_view(piece)));
            if (item.Length() == 0) continue;
            item = FillPlaceholders(item, jobBase, backupFile, jobResult);
            const int optionsAt = item.Pos(MString(";;"));
            MString options = MString(";") + (optionsAt > 0 ? item.Right(optionsAt + 1) : item.Right(1)) + MString(";");
            if (optionsAt > 0) item = item.Left(optionsAt);
            if (item.Pos(MString("::")) == 1) {
                if (item.Pos(MString("::wait")) == 1) Wait(item, options);
                continue;
            }
            const bool show = Holds(options, "show");
            if (!GetProcessTask().Start(item, show)) {
                ++notStarted;
                LogEvent(jobBase, EventType::Warning, 982, MString("Command Failed': ") + item);
                continue;
            }
            if (!Holds(options, ";nowait")) WaitForCommand(item, options, jobBase);
        }
    });
    return notStarted;
}

bool ProcessTask::Start(const MString& command, bool show) {
    const MString folder = GetScriptDir();
    const std::string workingFolder(folder.view());
    if (Holds(command, ".exe") || Holds(command, ".cmd") || NamesProgram(command, workingFolder))
        return StartProgram(command, folder, show);
    // Nothing to open cannot start, as a program that is not there.
    return NamesDocument(command, workingFolder) && OpenDocument(command, folder, show);
}

bool ProcessTask::StartProgram(const MString& command, const MString& folder, bool /*show: no windows to show*/) {
    const std::string workingFolder(folder.view());
    Core::Platform::ChildProcess child =
        Core::Platform::ChildProcess::Start(ProgramArguments(command, workingFolder), workingFolder);
    const bool started = child.Started();
    SetProcess(std::move(child));
    return started;
}

bool ProcessTask::OpenDocument(const MString& command, const MString& folder, bool /*show*/) {
    const std::string workingFolder(folder.view());
    Core::Platform::ChildProcess child =
        Core::Platform::ChildProcess::Start({"xdg-open", std::string(command.view())}, workingFolder);
    const bool started = child.Started();
    SetProcess(std::move(child));
    return started;
}

bool ProcessTask::IsFinished() { return child_.Started() && child_.IsFinished(); }

void ProcessTask::SetProcess(Core::Platform::ChildProcess child) {
    child_ = std::move(child);
}

ProcessTask& GetProcessTask() {
    static ProcessTask task;
    return task;
}
