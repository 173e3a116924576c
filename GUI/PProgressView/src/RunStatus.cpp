#include "RunStatus.h"

#include "IO/ByteSize.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace JobStatus {

namespace {

// The leading integer of text; 0 when it is none. Whole numbers only, as
// the engine writes them.
uint32_t Unsigned(const std::string& text) {
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return 0;
    return static_cast<uint32_t>(std::strtoull(text.c_str(), nullptr, 10));
}

// A real number truncated; nothing when text is not a number.
std::optional<int64_t> Truncated(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end == text.c_str() || *end != '\0' || !(value > -9.2e18 && value < 9.2e18)) return {};
    return static_cast<int64_t>(value);
}

// A count that is never below zero; 0 when text is not a number.
int64_t Count(const std::string& text) { return std::max<int64_t>(0, Truncated(text).value_or(0)); }

constexpr int64_t kWholeRun = 100;
constexpr char kUnknownTime[] = "N/A";

bool IsFinished(const std::string& task) { return task == "Done" || task == "Failed"; }

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

std::string ClockText(int64_t milliseconds) {
    if (milliseconds < 0) milliseconds = 0;
    const int64_t seconds = milliseconds / 1000;
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

std::string ShortFileName(const std::string& name) {
    if (name.size() <= 40) return name;
    return name.substr(0, 18) + "..." + name.substr(name.size() - 19);
}

RunDisplay ReadStatus(const Core::StringList& record, uint32_t now, uint32_t loadTick, int64_t jobSize) {
    RunDisplay shown;
    const uint32_t stamp = Unsigned(record.Value("TimeStamp"));
    // Ticks wrap after 49 days: "later than the load" is a wrapping difference.
    shown.fresh = stamp < 100 || static_cast<int32_t>(stamp - loadTick) > 0;
    if (!shown.fresh) return shown;

    const uint32_t startTick = Unsigned(record.Value("StartTick"));
    const std::string readText = record.Value("BytesRead");
    const int64_t bytesRead = Count(readText);
    // The counts are read in turn: one that follows an unreadable count is not trusted either.
    const int64_t bytesWritten = Truncated(readText) ? Count(record.Value("BytesWritten")) : 0;
    const int64_t filesRead = Unsigned(record.Value("FilesRead"));
    // Counts near the top of 64 bits (a huge "Size" or "BytesRead") must not
    // overflow: the products are taken in 128 bits.
    using Wide = __int128;
    // The share of the job's bytes read, never more than was read.
    int64_t progress = 0;
    if (jobSize > 0) progress = static_cast<int64_t>(std::min<Wide>(Wide{100} * bytesRead / jobSize, 100));
    const std::string given = record.Value("Progress");
    if (!given.empty()) progress = Truncated(given).value_or(progress);
    // A record with the run's counts gives the run's share, and only the end
    // is a whole run: before it, a run that read as much as the estimate
    // said (the sources grew since it was made) is not done, and how long it
    // still takes is not known. A step's own record (an erase, a wait) gives
    // that step's percentage, whole when the step is.
    const bool runShare = !readText.empty();
    const bool pastTheEstimate = runShare && progress >= kWholeRun;
    progress = std::clamp<int64_t>(progress, 0, runShare ? kWholeRun - 1 : kWholeRun);

    const int64_t elapsed = static_cast<uint32_t>(now - startTick);
    int64_t left = 0;
    if (startTick != 0 && progress < kWholeRun) left = elapsed / (progress + 1) * (100 - progress);
    const int64_t perSecond = elapsed > 0 ? static_cast<int64_t>(std::min<Wide>(Wide{bytesRead} * 1000 / elapsed, INT64_MAX))
                                            : 0;
    // Millions of files must not wrap the product round to a small rate.
    const int64_t filesPerSecond = elapsed > 0 ? filesRead * 1000 / elapsed : 0;

    shown.task = record.Value("CurrentTask");
    shown.split = record.Value("IsSplit") == "1";
    shown.finished = IsFinished(shown.task);
    shown.file = ShortFileName(record.Value("CurrentFile"));
    shown.filesRead = std::to_string(filesRead);
    shown.bytesRead = std::string(Core::b2s(bytesRead).view());
    shown.bytesWritten = std::string(Core::b2s(bytesWritten).view());
    shown.bytesPerSecond = std::string(Core::b2s(perSecond).view()) + "/s";
    shown.filesPerSecond = std::to_string(filesPerSecond) + "/s";
    shown.timePassed = ClockText(startTick != 0 ? elapsed : 0);
    shown.timeLeft = shown.finished ? "00:00:00" : pastTheEstimate ? kUnknownTime : ClockText(left);
    if (Lower(shown.task).find("done") != std::string::npos) progress = kWholeRun;
    shown.progress = static_cast<int>(progress);
    return shown;
}

}  // namespace JobStatus
