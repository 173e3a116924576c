/*
 * Reads the settings file line by line for the preferred driver. A later matching line replaces an
 * earlier one, and a file that cannot be opened gives empty text.
 */
#include "StorageLog.h"
#include "pdiscstored/MStorageFileSystem.h"

#include <fstream>

namespace {

constexpr size_t kMaxLineLength = 1024;
constexpr char kKey[] = "cdw/preferred_driver";
constexpr size_t kKeyLength = sizeof kKey - 1;

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// One line of at most kMaxLineLength characters, ending at a line feed (not
// kept, nor a carriage return before it) or at the end of the file.
bool ReadLine(std::istream& in, std::string& line) {
    line.clear();
    char c = 0;
    // A longer line comes back in pieces, the next call going on where this one stopped.
    while (line.size() < kMaxLineLength && in.get(c)) {
        if (c == '\n') break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The line feed test tells an empty line, which must not stop the reading, from the end of the
    // file.
    return !line.empty() || c == '\n' || static_cast<bool>(in);
}

}  // namespace

std::string PreferredDriverFromSettings(const std::string& path, const std::string& programFolder) {
    std::ifstream in(path, std::ios::binary);
    std::string preferred;
    std::string line;
    while (in && ReadLine(in, line)) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        // Lower-casing comes before the replacement, so "%CairnStow%" is found too while the
        // inserted folder keeps its case.
        std::string value = Lower(line.substr(equals + 1));
        if (const auto variable = value.find("%cairnstow%"); variable != std::string::npos)
            value.replace(variable, sizeof "%cairnstow%" - 1, programFolder);
        if (line.size() < kKeyLength || Lower(line.substr(0, kKeyLength)) != kKey) continue;
        preferred = value;
        StorageLog::Debug(StorageLog::kHandlerUnit, __LINE__, "Setting preferred driver to...");
        StorageLog::Debug(StorageLog::kHandlerUnit, __LINE__, value);
    }
    return preferred;
}
