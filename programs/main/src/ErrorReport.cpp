/*
 * Puts together a plain text report from an error message and the log files, and saves it under a
 * name that carries the time. ErrorReportText builds the lines in order, with AddSection adding
 * one block for each entry of kSections. WriteErrorReport supplies the current time and stores the
 * result, and the path it answers is what OpenErrorReport expects.
 */
#include "ErrorReport.h"

#include "IO/MPathString.h"
#include "Object/Exception.h"
#include "Platform/FileIO.h"
#include "Platform/ProcessLauncher.h"
#include "String/StringList.h"

#include <QDateTime>
#include <QLocale>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace MainProgram {

namespace {

constexpr int kReportCode = 39571204;
constexpr int kTailLines = 100;
// EvalEnv in WriteErrorReport replaces the part between the percent signs with the date and time,
// down to the minute.
constexpr char kReportName[] = "error_report_%T_yyyy-mm-dd_hh_mm%.txt";

struct Section {
    const char* heading;
    const char* file;
    bool tailOnly;
};
// The order here is the order in the report. The logs that are marked true give only their last
// kTailLines lines.
constexpr Section kSections[] = {
    {"System Information", "system.log", false},
    {"Application Log", "cairnstow.log", true},
    {"Error Log", "errors.log", true},
};

const std::string kRule(69, '-');

// Adds the section's lines when its file exists.
void AddSection(const std::string& logFolder, const Section& section, Core::StringList& report) {
    const std::string path = logFolder + section.file;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return;
    report.Add("");
    report.Add(kRule);
    report.Add(section.heading);
    Core::Platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string text;
    if (!file.IsOpen() || Core::Platform::ReadAll(file.Get(), text) != 0) return;
    // The list is kept in a variable of its own so that it stays alive as long as lines is used.
    const Core::StringList fileLines = Core::StringList::FromText(text);
    const std::vector<std::string>& lines = fileLines.Lines();
    const size_t first = section.tailOnly ? lines.size() - std::min<size_t>(lines.size(), kTailLines) : 0;
    for (size_t n = first; n < lines.size(); ++n) report.Add(lines[n]);
}

// The local date and time as the person's locale writes a short date,
// followed by the time with ":" between its parts.
std::string LocalDateTime() {
    // The clock is read once for both parts, so the date and the time cannot fall on different
    // sides of midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    return (locale.toString(now.date(), QLocale::ShortFormat) + " " + now.time().toString("HH:mm:ss")).toStdString();
}

}  // namespace

std::string ErrorReportText(const std::string& logFolder, const std::string& message, const std::string& dateTime) {
    Core::StringList report = Core::StringList::FromText("Cairnstow 2.0 Error Report");
    report.Add(dateTime);
    report.Add("");
    report.Add("");
    report.Add(kRule);
    report.Add("Error Message");
    const Core::StringList messageLines = Core::StringList::FromText(message);
    for (const std::string& line : messageLines.Lines()) report.Add(line);
    for (const Section& section : kSections) AddSection(logFolder, section, report);
    return report.Text();
}

std::string WriteErrorReport(const std::string& logFolder, const std::string& message) {
    const std::string path(Core::MPathString(Core::MString(logFolder + kReportName)).EvalEnv().view());
    // ReplaceFile answers 0 or a system error number, which goes into the raised message as its
    // system text.
    if (const int error = Core::Platform::ReplaceFile(path, ErrorReportText(logFolder, message, LocalDateTime()), 0600);
        error != 0)
        Core::RaiseWithSystemText(kReportCode, "The error report " + path + " cannot be written", error);
    return path;
}

void OpenErrorReport(const std::string& path) { Core::Platform::StartDetached({"xdg-open", path}); }

}  // namespace MainProgram
