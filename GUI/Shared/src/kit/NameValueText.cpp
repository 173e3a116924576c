/*
 * Splits text into name and value pairs, one per line, and looks values up by name.
 */
#include "kit/NameValueText.h"

namespace Kit {

std::vector<NameValue> ParseNameValueText(std::string_view text) {
    std::vector<NameValue> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The first equals sign splits the line: "a=b=c" gives name "a" and value "b=c".
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            lines.push_back({std::string(line), std::string()});
        else
            lines.push_back({std::string(line.substr(0, equals)), std::string(line.substr(equals + 1))});
    }
    return lines;
}

// The first match wins when a name repeats; an absent name and an empty value both give "".
std::string ValueOf(const std::vector<NameValue>& lines, std::string_view name) {
    for (const NameValue& line : lines)
        if (line.name == name) return line.value;
    return std::string();
}

}  // namespace Kit
