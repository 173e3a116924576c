/*
 * Maps the argument list to one mode by tests in a fixed order, the first match deciding. The
 * switches common to both programs come first; then the job program's list goes to
 * JobProgramRefusal, whose empty answer means accepted, and installer switches and job names are
 * looked at only for the other program.
 */
#include "StartMode.h"

#include <algorithm>
#include <cctype>

namespace MainProgram {

namespace {

std::string Lower(std::string text) {
    // The unsigned char parameter matters: tolower is undefined for most negative values, which
    // bytes above 127 become where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool EndsWithJobExtension(const std::string& argument) {
    const std::string lower = Lower(argument);
    // The size test refuses a bare ".xml", which is an extension without a name.
    return lower.size() > 4 && (lower.ends_with(".xml") || lower.ends_with(".cwj"));
}

bool IsEngineSwitch(const std::string& argument) {
    // At least one character must follow "-c" or "-r"; what it is goes unchecked here.
    return argument.size() > 2 && (argument.starts_with("-c") || argument.starts_with("-r"));
}

}  // namespace

std::string JobProgramRefusal(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return "no job file given";
    const std::string& job = arguments.front();
    if (job.starts_with("-")) return job + ": not a job file (the job file comes first)";
    if (!EndsWithJobExtension(job)) return job + ": not a job file (its name ends with .xml or .cwj)";
    for (size_t i = 1; i < arguments.size(); ++i)
        if (!IsEngineSwitch(arguments[i])) return arguments[i] + ": unknown switch (-c<level> or -r<schedule>)";
    return {};
}

bool NamesJobFile(const std::string& argument) {
    const std::string lower = Lower(argument);
    return lower.find(".cwj") != std::string::npos || lower.find(".xml") != std::string::npos;
}

StartMode ChooseStartMode(const std::vector<std::string>& arguments, bool jobProgram) {
    const std::string first = arguments.empty() ? std::string() : arguments.front();
    if (first == "--test") return StartMode::Test;
    if (first == "--help" || first == "-h") return StartMode::Help;
    if (first == "--version") return StartMode::Version;
    if (jobProgram) return JobProgramRefusal(arguments).empty() ? StartMode::Job : StartMode::Refused;
    if (first == "--install" || first == "--installcurrentuser") return StartMode::Install;
    if (arguments.size() == 1 && first == "--askclean") return StartMode::AskClean;
    if (arguments.size() == 1 && first == "--uninstall") return StartMode::Uninstall;
    return std::any_of(arguments.begin(), arguments.end(), NamesJobFile) ? StartMode::Job : StartMode::Editor;
}

}  // namespace MainProgram
