/*
 * Builds and takes apart the semicolon-separated names under which messages appear as files.
 * MakeFileName cleans each free text with Field before joining, so that NameSaysRead and NameKey
 * can find a field by counting semicolons. The functions work on their arguments alone and keep no
 * state.
 */
#include "ItemName.h"

#include <algorithm>

namespace Mail {

namespace {

constexpr size_t kSubjectBytes = 180;
constexpr size_t kSenderBytes = 40;
constexpr std::string_view kUnknownPrefix = "Unknown Object [";

// At most limit bytes of text, shortened further so that no UTF-8 character
// is cut in two.
std::string_view Cut(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text;
    // The byte at end is the first one dropped: while it is a continuation byte, the cut moves
    // back to the lead byte. With limit 180 and a two-byte character at 179 and 180, 179 bytes
    // remain.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string Field(std::string_view text) {
    std::string field(text);
    std::replace(field.begin(), field.end(), ';', ' ');
    std::replace(field.begin(), field.end(), ':', '_');
    return field;
}

}  // namespace

std::string MakeFileName(std::string_view subject, std::string_view sender, std::string_view date, int index,
                         bool unread) {
    std::string name = Field(Cut(subject, kSubjectBytes));
    name += ';';
    name += Field(Cut(sender, kSenderBytes));
    name += ';';
    name += Field(date);
    name += ';';
    name += std::to_string(index);
    name += ';';
    name += unread ? '1' : '0';
    name += "0;.msg";
    return name;
}

std::string UnknownObjectName(int index) { return std::string(kUnknownPrefix) + std::to_string(index) + "]"; }

bool IsUnknownObjectName(std::string_view name) { return name.starts_with(kUnknownPrefix); }

bool NameSaysRead(std::string_view name) {
    // Four semicolons lead to the fifth field: in "Hi;Ann;;3;10;.msg" the search stops on the "1",
    // so the message is unread.
    size_t at = 0;
    for (int field = 0; field < 4; ++field) {
        at = name.find(';', at);
        if (at == std::string_view::npos) return true;
        ++at;
    }
    return at >= name.size() || name[at] != '1';
}

std::string SanitizeName(std::string_view text) {
    std::string name(text);
    for (char& c : name) {
        switch (c) {
            case '?': case '"': case '/': case '\\': case '<': case '>': case '*': case '|': case ':':
            case '\r': case '\n': case '\t': case '\b':
                c = ' ';
                break;
            default:
                break;
        }
    }
    return name;
}

std::string NameKey(std::string_view name) {
    if (name.size() < 5 || name.find(".msg") == std::string_view::npos) return std::string(name);
    // Each field is the text before the next ";" (empty without one); the
    // rest after it (all of it without one) holds the next field.
    std::string key;
    std::string_view rest = name;
    for (int field = 0; field < 3; ++field) {
        const size_t semicolon = rest.find(';');
        // The separator is added even when the field is missing, so "Hi;Ann.msg" gives the key
        // "Hi;;".
        if (field > 0) key += ';';
        if (semicolon == std::string_view::npos) continue;
        key += rest.substr(0, semicolon);
        rest.remove_prefix(semicolon + 1);
    }
    return key;
}

}  // namespace Mail
