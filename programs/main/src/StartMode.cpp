#include "StartMode.h"

#include <algorithm>
#include <cctype>

namespace MainProgram {

bool NamesJobFile(const std::string& argument) {
    std::string lower = argument;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find(".cwj") != std::string::npos || lower.find(".xml") != std::string::npos;
}

StartMode ChooseStartMode(const std::vector<std::string>& arguments) {
    const std::string first = arguments.empty() ? std::string() : arguments.front();
    if (first == "--test") return StartMode::Test;
    if (first == "--help" || first == "-h") return StartMode::Help;
    if (first == "--install" || first == "--installcurrentuser") return StartMode::Install;
    if (arguments.size() == 1 && first == "--askclean") return StartMode::AskClean;
    if (arguments.size() == 1 && first == "--uninstall") return StartMode::Uninstall;
    return std::any_of(arguments.begin(), arguments.end(), NamesJobFile) ? StartMode::Job : StartMode::Editor;
}

}  // namespace MainProgram
