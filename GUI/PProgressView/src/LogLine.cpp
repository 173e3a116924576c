#include "LogLine.h"

namespace JobStatus {

namespace {

// Blanks and control characters, which a line loses at both ends.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7f'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsLetter(char c) { return Upper(c) >= 'A' && Upper(c) <= 'Z'; }

// a and b the same, ASCII letter case ignored.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// word in upper case equals upper.
bool IsUpperCaseOf(std::string_view upper, std::string_view word) {
    if (upper.size() != word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (upper[i] != Upper(word[i])) return false;
    return true;
}

// Every run of letters with its first letter in upper case and the rest in lower case.
void AssignCapWords(std::string& out, std::string_view text) {
    out.assign(text);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = IsLetter(out[i]) && (i == 0 || !IsLetter(out[i - 1])) ? Upper(out[i]) : Lower(out[i]);
}

// The text after the first separator (all of it when there is none), and
// before it (nothing when there is none).
std::string_view After(std::string_view text, std::string_view separator) {
    const size_t at = text.find(separator);
    return at == std::string_view::npos ? text : text.substr(at + separator.size());
}
std::string_view Before(std::string_view text, std::string_view separator) {
    const size_t at = text.find(separator);
    return at == std::string_view::npos ? std::string_view() : text.substr(0, at);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether eight digits start at text[at].
bool EightDigitsAt(std::string_view text, size_t at) {
    if (text.size() - at < 8) return false;
    for (size_t i = at; i < at + 8; ++i)
        if (!IsDigit(text[i])) return false;
    return true;
}

// The message without the function ids that error texts begin with, as
// replacing every match of "(\d{8}[, ]*)+" by nothing gives it (runs of
// eight-digit numbers, each with the commas and blanks after it), and
// without every "Error: ". A scan of its own: the log view cleans every new
// line, and a regular expression would be compiled for each.
void AssignCleaned(std::string& text, std::string_view message) {
    text.clear();
    size_t kept = 0;  // where the text not yet copied starts
    for (size_t at = 0; at < message.size(); ++at) {
        if (!IsDigit(message[at])) continue;
        size_t end = at;
        while (EightDigitsAt(message, end)) {
            end += 8;
            while (end < message.size() && (message[end] == ',' || message[end] == ' ')) ++end;
        }
        if (end == at) continue;
        text.append(message.substr(kept, at - kept));
        kept = end;
        at = end - 1;
    }
    text.append(message.substr(kept));
    for (size_t found = text.find("Error: "); found != std::string::npos; found = text.find("Error: ", found))
        text.erase(found, 7);
}

}  // namespace

bool ShownLogRow(std::string_view line, std::string_view kind, std::string_view jobName, LogRow& row) {
    const std::string_view whole = Trimmed(line);
    if (whole.empty() || whole[0] == '_') return false;

    // The time, the place and the rest, "SOURCE TYPE(code): text".
    const size_t headEnd = whole.find("): ");
    const std::string_view head = whole.substr(0, headEnd);
    const size_t first = head.find(',');
    const size_t last = head.rfind(',');
    std::string_view place, rest;
    if (first == std::string_view::npos) {
        rest = whole;
    } else if (last == first) {
        rest = whole.substr(first + 1);
    } else {
        place = whole.substr(first + 1, last - first - 1);
        rest = whole.substr(last + 1);
    }
    if (!IsUpperCaseOf(Before(rest, " "), kind) || !SameIgnoringCase(place, jobName)) return false;

    AssignCapWords(row.type, Trimmed(Before(After(rest, " "), "(")));
    row.code.assign(Before(After(rest, "("), ")"));
    row.place.assign(place);
    row.time.assign(first == std::string_view::npos ? std::string_view() : whole.substr(0, first));
    AssignCleaned(row.text, After(rest, ":"));
    // A long first part ends at its first comma: what follows is detail.
    if (const size_t comma = row.text.find(','); comma != std::string::npos && comma + 1 > 10) row.text.resize(comma);
    return true;
}

int LogRowImage(const std::string& type) {
    if (type == "Status") return 0;
    if (type == "Warning") return 1;
    if (type == "Error") return 2;
    return -1;
}

}  // namespace JobStatus
