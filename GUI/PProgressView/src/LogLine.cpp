#include "LogLine.h"

#include "String/MRegEx.h"
#include "String/MString.h"

#include <cctype>

namespace JobStatus {

namespace {

using Core::MString;

std::string Text(const MString& text) { return std::string(text.view()); }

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

// Whether text holds eight digits in a row: only then can the code chain be there.
bool HoldsCodeChain(std::string_view text) {
    int run = 0;
    for (const char c : text) {
        run = std::isdigit(static_cast<unsigned char>(c)) ? run + 1 : 0;
        if (run == 8) return true;
    }
    return false;
}

// The message without the function ids that error texts begin with (runs of
// eight-digit numbers, each with the commas and blanks after it) and without
// every "Error: ".
std::string Cleaned(std::string_view message) {
    MString text(message);
    if (HoldsCodeChain(message)) text = Core::MRegEx("(\\d{8}[, ]*)+").Replace(text, "");
    return Text(text.Replace(MString("Error: "), MString("")));
}

}  // namespace

bool ShownLogRow(std::string_view line, std::string_view kind, std::string_view jobName, LogRow& row) {
    const std::string trimmed = Text(MString(line).Trim());
    if (trimmed.empty() || trimmed[0] == '_') return false;
    const std::string_view whole(trimmed);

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
    if (MString(Before(rest, " ")) != MString(kind).UpperCase()) return false;
    if (MString(place).LowerCase() != MString(jobName).LowerCase()) return false;

    row.type = Text(MString(Before(After(rest, " "), "(")).CapWords().Trim());
    row.code = std::string(Before(After(rest, "("), ")"));
    row.place = std::string(place);
    row.time = first == std::string_view::npos ? std::string() : std::string(whole.substr(0, first));
    row.text = Cleaned(After(rest, ":"));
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
