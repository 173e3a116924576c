/*
 * Puts an answer into the text form clients read, names the result file after the command file and
 * replaces it there.
 */
#include "ResultFile.h"

#include "Platform/FileIO.h"

std::string ResultText(const CommandAnswer& answer) {
    std::string text = "error_code=" + std::to_string(answer.error_code) + "\nerror_msg=" + answer.error_msg + "\n";
    // An empty result gets no line at all.
    if (!answer.result.empty()) text += "result=" + answer.result;
    return text;
}

std::string ResultFilePath(const std::string& commandFile) {
    const auto slash = commandFile.rfind('/');
    const auto dot = commandFile.rfind('.');
    // A dot before the last slash belongs to a folder: "/run/a.b/action" gives
    // "/run/a.b/action.out".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return commandFile + ".out";
    return commandFile.substr(0, dot + 1) + "out";
}

int WriteResultFile(const std::string& path, const CommandAnswer& answer) {
    return Core::Platform::ReplaceFile(path, ResultText(answer), 0600, Core::Platform::ModeOnReplace::Given);
}
