#include "ScheduleText.h"

#include "Platform/ProcessLauncher.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace Timetable {

namespace {

// The whole number text stands for, trimmed of blanks; -1 when it is none or
// does not fit. Far-out values are held within a million, which the spinner
// treats alike, so that a step never overflows.
long long WholeNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return -1;
    return std::clamp(value, -1000000LL, 1000000LL);
}

// Brings value into 0 .. 59 as the spinner carries: below 0 gives 50 and
// borrows one from next, above 59 gives 0 and carries one.
void Carry(long long& value, long long& next) {
    if (value < 0) {
        value = 50;
        --next;
    } else if (value > 59) {
        value = 0;
        ++next;
    }
}

}  // namespace

std::string RuleId(long long n) {
    char text[24];
    std::snprintf(text, sizeof text, "%03lld", n);
    return text;
}

std::string NextRuleId(const std::vector<std::string>& ids) {
    long long highest = 0;
    for (const std::string& id : ids) highest = std::max(highest, WholeNumber(id));
    return RuleId(highest + 1);
}

std::string JobRunArguments(std::string_view jobName, std::string_view id) {
    std::string file(jobName);
    file += ".xml";
    return Core::Platform::QuoteArgument(file) + " -r" + std::string(id);
}

std::string StepStartTime(std::string_view text, int caret, bool up) {
    const size_t first = text.find(':');
    const size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    long long hours = WholeNumber(text.substr(0, first));
    long long minutes = first == std::string_view::npos ? -1 : WholeNumber(text.substr(first + 1, second - first - 1));
    long long seconds = second == std::string_view::npos ? -1 : WholeNumber(text.substr(second + 1));
    const int step = up ? 1 : -1;
    if (caret < 3)
        hours += step;
    else if (caret < 5)
        minutes += 10 * step;
    else
        seconds += 10 * step;
    Carry(seconds, minutes);
    Carry(minutes, hours);
    if (hours < 0) hours = 23;
    if (hours > 23) hours = 0;
    char shown[16];
    std::snprintf(shown, sizeof shown, "%02lld:%02lld:%02lld", hours, minutes, seconds);
    return shown;
}

}  // namespace Timetable
