/*
 * Pure text work on backup names, with no look at the disk; results keep their letter case.
 */
#include "BackupName.h"

#include <algorithm>
#include <cctype>

namespace RestoreSource {

namespace {

std::string Lower(std::string text) {
    // A plain char can be negative, which tolower does not accept.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string Trimmed(const std::string& text) {
    constexpr char kBlanks[] = " \t\r\n\b";
    const size_t first = text.find_first_not_of(kBlanks);
    // Text of blanks only stops here, as substr would throw on npos.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

std::string CleanName(const std::string& name) {
    std::string cleaned = name;
    std::replace(cleaned.begin(), cleaned.end(), '\\', '/');
    return Trimmed(cleaned);
}

bool TooShort(const std::string& cleaned) { return cleaned.size() <= 4; }

std::string PlainPath(std::string text) {
    for (size_t scheme = text.find("://"); scheme != std::string::npos; scheme = text.find("://"))
        text = text.substr(scheme + 3);
    return text;
}

std::string CommandLineBackup(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) line += argument + " ";
    line = Trimmed(line);
    // Only the search uses the lowered copy: "Daily.CWA" matches and comes back unchanged.
    return Lower(line).find(".cwa") == std::string::npos ? "" : line;
}

}  // namespace RestoreSource
