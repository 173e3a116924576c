#include "DesktopShortcut.h"

#include "Object/Exception.h"
#include "Platform/FileIO.h"
#include "Program/Product.h"

#include <filesystem>

namespace JobList {

namespace {

// One argument of Exec: quoted when it holds a reserved character, with
// the characters that keep their meaning inside quotes escaped.
std::string ExecArgument(const std::string& argument) {
    const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    if (!argument.empty() && argument.find_first_of(reserved) == std::string::npos) return argument;
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// A value of type string: backslashes and line breaks escaped.
std::string StringValue(const std::string& text) {
    std::string value;
    for (const char c : text) {
        if (c == '\\') value += "\\\\";
        else if (c == '\n') value += "\\n";
        else if (c == '\r') value += "\\r";
        else if (c == '\t') value += "\\t";
        else value += c;
    }
    return value;
}

// Exec also gives "%" a meaning of its own (field codes).
std::string ExecValue(const std::string& line) {
    std::string value;
    for (const char c : line) value += c == '%' ? std::string("%%") : std::string(1, c);
    return StringValue(value);
}

}  // namespace

std::string DesktopEntryText(const std::string& job, const std::string& programFolder) {
    const std::string exec = ExecArgument(programFolder + "cwjob") + " " + ExecArgument(job + ".xml");
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + StringValue(job) + "\n"
           "Comment=" + StringValue("Run " + job) + "\n"
           "Exec=" + ExecValue(exec) + "\n"
           "Icon=" + std::string(Core::Product::kIconName) + "\n"
           "Terminal=false\n";
}

std::string DesktopEntryFileName(const std::string& job) {
    std::string name;
    for (const char c : job) name += c == '/' || static_cast<unsigned char>(c) < 0x20 ? '_' : c;
    if (name.empty() || name[0] == '.') name.insert(name.begin(), '_');
    return name + ".desktop";
}

void CreateDesktopShortcut(const std::string& job, const std::string& desktopFolder, const std::string& programFolder) {
    Core::Guarded(37291811, [&] {
        std::error_code ignored;
        std::filesystem::create_directories(desktopFolder, ignored);
        const std::string path = desktopFolder + "/" + DesktopEntryFileName(job);
        // Desktops start only launchers that may be executed.
        const int error = Core::Platform::ReplaceFile(path, DesktopEntryText(job, programFolder), 0755,
                                                      Core::Platform::ModeOnReplace::Given);
        if (error != 0) Core::RaiseWithSystemText(37291811, "Unable to create shortcut: " + path, error);
    });
}

}  // namespace JobList
