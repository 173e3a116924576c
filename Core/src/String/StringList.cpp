/*
 * Keeps text as a list of lines, which may have the form name=value, and splits comma text into
 * items. SetText and Text convert between one string and lines_. Value and SetValue find their
 * line through IndexOfName, so they act on the first match and leave later duplicates alone.
 * SplitCommaText works apart from the list and shares its position with ReadQuoted, which moves it
 * past a quoted item.
 */
#include "String/StringList.h"

#include <strings.h>

namespace Core {

namespace {

// Bytes 1 to 32: what the comma text skips between items.
bool IsSpaceOrControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 1 && byte <= 32;
}

// Ignores case. The first "=" must stand right behind the name, so "ab=1" does not match "a", and
// a name that itself contains "=" matches nothing.
bool SameName(std::string_view line, std::string_view name) {
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals != name.size()) return false;
    return ::strncasecmp(line.data(), name.data(), name.size()) == 0;
}

// A quoted item from the opening quote at `at`; `at` ends behind the closing
// quote (or at the end of an unclosed item).
std::string ReadQuoted(std::string_view text, size_t& at) {
    std::string item;
    ++at;
    while (at < text.size()) {
        const char c = text[at++];
        if (c != '"') {
            item += c;
            continue;
        }
        // Two quotes in a row stand for one inside the item, so "a""b" yields a"b.
        if (at < text.size() && text[at] == '"') {
            item += '"';
            ++at;
            continue;
        }
        break;
    }
    return item;
}

}  // namespace

StringList StringList::FromText(std::string_view text) {
    StringList list;
    list.SetText(text);
    return list;
}

void StringList::SetText(std::string_view text) {
    // From here on the old lines are gone, so text must not point into them.
    lines_.clear();
    size_t start = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c != '\r' && c != '\n') continue;
        lines_.emplace_back(text.substr(start, at - start));
        if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
        start = at + 1;
    }
    // A line break at the end starts no further line: "a\r\n" gives one line, "a\r\n\r\n" gives
    // "a" and an empty one.
    if (start < text.size()) lines_.emplace_back(text.substr(start));
}

std::string StringList::Text() const {
    size_t size = 0;
    for (const std::string& line : lines_) size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines_) {
        text += line;
        text += "\r\n";
    }
    return text;
}

int StringList::IndexOfName(std::string_view name) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (SameName(lines_[i], name)) return static_cast<int>(i);
    return -1;
}

std::string StringList::Value(std::string_view name) const {
    const int index = IndexOfName(name);
    if (index < 0) return {};
    const std::string& line = lines_[static_cast<size_t>(index)];
    return line.substr(name.size() + 1);
}

void StringList::SetValue(std::string_view name, std::string_view value) {
    const int index = IndexOfName(name);
    if (value.empty()) {
        if (index >= 0) lines_.erase(lines_.begin() + index);
        return;
    }
    // Built before the old line is overwritten, so name and value may still point into it.
    std::string line(name);
    line += '=';
    line += value;
    if (index >= 0)
        lines_[static_cast<size_t>(index)] = std::move(line);
    else
        lines_.push_back(std::move(line));
}

std::vector<std::string> SplitCommaText(std::string_view text) {
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    std::vector<std::string> items;
    size_t at = 0;
    while (at < text.size() && IsSpaceOrControl(text[at])) ++at;
    while (at < text.size()) {
        if (text[at] == '"') {
            items.push_back(ReadQuoted(text, at));
        } else {
            const size_t start = at;
            while (at < text.size() && !IsSpaceOrControl(text[at]) && text[at] != ',') ++at;
            // When a comma stands at the start position this adds an empty item without moving;
            // the comma step below then moves on, so "a,,b" gives three items.
            items.emplace_back(text.substr(start, at - start));
        }
        while (at < text.size() && IsSpaceOrControl(text[at])) ++at;
        if (at < text.size() && text[at] == ',') {
            // Only a comma that is the very last byte adds an empty item here: "a," gives two
            // items, "a, " one.
            if (at + 1 == text.size()) items.emplace_back();
            do {
                ++at;
            } while (at < text.size() && IsSpaceOrControl(text[at]));
        }
    }
    return items;
}

}  // namespace Core
