/*
 * Computes progress percentages and free-space figures from elapsed time, step weights and sizes,
 * keeping no state between calls. BackgroundSteps lists a job's steps and closes the list with
 * kEnd; EstimateBackground weighs such a list through StepWeight and stops at that mark. The
 * percentages are estimates from time, not readings from the drive.
 */
#include "DiscProgress.h"

#include <algorithm>

namespace DiscProgress {
namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

// Widened to 64 bits because elapsedMs * 100 would wrap in 32 bits after about 12 hours and make
// the percentage fall back.
int QuickPercent(uint32_t elapsedMs) { return static_cast<int>(std::min<uint64_t>(uint64_t{elapsedMs} * 100 / 10000, 100)); }

int ErasePercent(uint32_t elapsedMs) { return static_cast<int>(elapsedMs / 70 / 10); }

int WritePercent(uint32_t elapsedMs, int64_t stagedSize) {
    const int64_t scaled = stagedSize * 180;
    // The factor is 0.01 / 2^20, so the divisor is 180 s plus 1.8 s per MiB. For 100 MiB it is
    // 360, and 180000 ms then gives 18000 / 360 = 50 percent.
    const long double percent = elapsedMs * 0.1L / (static_cast<long double>(scaled) * 9.5367431640625e-9L + 180);
    return static_cast<int>(percent);
}

int StepWeight(int step) {
    switch (step) {
        case kCopy: return 600;
        case kDvdQuickErase: return 60;
        case kDvdFullErase: return 3600;
        case kCdQuickErase: return 30;
        case kCdFullErase: return 720;
        case kReopen: return 30;
        default: return 0;
    }
}

std::vector<int> BackgroundSteps(bool copy, bool isDvd, bool quickErase) {
    std::vector<int> steps;
    if (copy) steps.push_back(kCopy);
    steps.push_back(isDvd ? (quickErase ? kDvdQuickErase : kDvdFullErase) : (quickErase ? kCdQuickErase : kCdFullErase));
    steps.push_back(kReopen);
    steps.push_back(kEnd);
    return steps;
}

BackgroundEstimate EstimateBackground(const std::array<int, kMaxSteps>& steps, const std::array<int, kMaxSteps>& done,
                                      uint32_t elapsedMs) {
    BackgroundEstimate estimate;
    bool current = false;
    for (int i = 0; i < kMaxSteps && steps[i] != kEnd; ++i) {
        const int weight = StepWeight(steps[i]);
        estimate.allwork += weight;
        // max takes in the first unfinished step but nothing after it, so elapsed time cannot
        // carry the estimate beyond that step. With the copy done and a DVD quick erase 30 s in,
        // done is 630 of 690, or 91 percent; it then stalls at 660, or 95 percent.
        if (!current) estimate.max += weight;
        if (done[i] != 0)
            estimate.done += weight;
        else
            current = true;
    }
    if (!current) estimate.max = 0;
    estimate.done += static_cast<int>(elapsedMs / 1000);
    if (estimate.done > estimate.max) estimate.done = estimate.max;
    estimate.percent = estimate.allwork == 0 ? 100 : std::min(estimate.done * 100 / estimate.allwork, 100);
    return estimate;
}

int64_t FreeSpaceFigure(bool answered, int64_t figure, const std::string& mediaType, bool erased, int64_t lastFreeSpace) {
    if (answered) {
        const std::string lower = Lower(mediaType);
        const int64_t cap = lower.find("cd") != std::string::npos    ? kCdCapacity
                            : lower.find("dvd") != std::string::npos ? kDvdCapacity
                                                                     : 0;
        // An erased medium counts as its full nominal capacity whatever figure was answered;
        // otherwise the cap only cuts figures above it. A type naming neither kind keeps its
        // figure.
        if (cap != 0 && (figure > cap || erased)) figure = cap;
    } else {
        figure = kCdCapacity;
    }
    if (figure <= 0) figure = lastFreeSpace > 0 ? lastFreeSpace : kCdCapacity;
    return figure;
}

std::string NormalisedMediaType(const std::string& answer) {
    return answer.find("Unknown") != std::string::npos || answer.find("DVD") != std::string::npos ? "DVD" : answer;
}

bool IsDvdType(const std::string& mediaType) {
    std::string upper = mediaType;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper.find("DVD") != std::string::npos;
}

bool IsQuickEraseSetting(const std::string& value) {
    for (const char* yes : {"1", "yes", "on", "set", "true", "enable"})
        if (value == yes) return true;
    return false;
}

}  // namespace DiscProgress
