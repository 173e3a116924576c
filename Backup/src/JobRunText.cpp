/*
 * Turns a run's raw counts, ticks and messages into the texts and figures shown for it. The
 * functions keep no state between calls and work from their arguments alone.
 */
#include "JobRunText.h"

#include "IO/ByteSize.h"
#include "IO/MPathString.h"
#include "SourceIterator.h"

#include <cstdio>
#include <vector>

using Core::MString;

uint32_t SessionNumber(uint32_t tick) {
    const uint32_t shifted = tick + 19837821u;  // wraps at 2^32 as the tick does
    // The result always has eight digits, 10000000 to 99999999: tick 0 gives 29837821.
    return shifted % 90000000u + 10000000u;
}

MString ElapsedText(uint32_t elapsedMs) {
    // Rounds to the nearest second, in 64 bits so that adding 500 cannot wrap: 3661500 ms becomes
    // 3662 s, "01:01:02". Hours restart at 00 after a day.
    const uint64_t seconds = (static_cast<uint64_t>(elapsedMs) + 500) / 1000;
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>(seconds / 3600 % 24),
                  static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
    return MString(text);
}

namespace {

// The levels from below node down to the first node valued "include", depth
// first, a node before its children; false when there is none.
bool FirstIncluded(const NodeRef& node, std::vector<MString>& levels) {
    for (int i = 0; i < node->GetChildCount(); ++i) {
        const NodeRef child = node->GetChild(i);
        levels.push_back(child->GetName());
        // On success the levels stay pushed, leaving the whole path for the caller; only a failed
        // branch is popped.
        if (child->GetValue() == MString("include") || FirstIncluded(child, levels)) return true;
        levels.pop_back();
    }
    return false;
}

}  // namespace

MString StartedFrom(const NodeRef& from, const NodeRef& includeRoot) {
    if (from.IsValid()) return from->GetValue();
    std::vector<MString> levels;
    if (!includeRoot.IsValid() || !FirstIncluded(includeRoot, levels)) return MString("");
    return MString(Core::MPathString(MSourceIterator::JoinLevels(levels)));
}

MString FailureText(std::string_view message) {
    for (;;) {
        size_t digits = 0;
        while (digits < message.size() && message[digits] >= '0' && message[digits] <= '9') ++digits;
        // Strips leading numeric codes, each ended by a comma: "123,456, Disk full" becomes "Disk
        // full", while "12 files" stays whole.
        if (digits == 0 || digits >= message.size() || message[digits] != ',') break;
        message.remove_prefix(digits + 1);
    }
    return MString(message).Trim();
}

MString SummaryText(bool verifyRun, int64_t bytesRead, int filesDone, uint32_t elapsedMs) {
    if (verifyRun) return MString(" [Time: ") + ElapsedText(elapsedMs) + MString("]");
    return MString(" [Copied: ") + Core::b2s(bytesRead) + MString("  Files: ") + MString(filesDone) +
           MString("  Time: ") + ElapsedText(elapsedMs) + MString("]");
}

MString ThroughputCaption(int64_t bytesRead, int64_t bytesWritten, int filesDone, uint32_t elapsedMs) {
    // The added 1 prevents division by zero. Dividing first truncates: 5000000 bytes in 1999 ms
    // give 2500 per ms, then 2441 KB/s, and under one byte per ms shows 0.
    const int64_t kilobytesPerSecond = bytesRead / (static_cast<int64_t>(elapsedMs) + 1) * 1000 / 1024;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.15g", elapsedMs * 0.001);
    return MString(static_cast<long long>(kilobytesPerSecond)) + MString(" KB/s   ") +
           MString(static_cast<long long>(bytesRead)) + MString(" -> ") +
           MString(static_cast<long long>(bytesWritten)) + MString("   ") + MString(seconds) + MString("secs   ") +
           MString(filesDone) + MString("files");
}

int ProgressPercent(int64_t bytesRead, int64_t totalSize, int64_t filesDone, int64_t totalFiles) {
    // Bytes take precedence, and files count only when no byte share can be formed; -1 means
    // neither is known. The result is not capped, so reading 150 of 100 bytes gives 150.
    if (totalSize > 0 && bytesRead > 0) return static_cast<int>(bytesRead * 100 / totalSize);
    if (totalFiles > 0 && filesDone > 0) return static_cast<int>(filesDone * 100 / totalFiles);
    return -1;
}
