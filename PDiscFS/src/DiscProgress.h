// The estimates and rules of the disc file system as pure functions: the
// percentages "get_status" and "get_status_background_job" answer, the
// background job's step list, the free-space figure and the media type text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace DiscProgress {

// Percent while the background job runs or an erase waits for it: one
// percent per 100 ms, at most 100.
int QuickPercent(uint32_t elapsedMs);
// Percent of an erase: about one percent per 700 ms (not clamped).
int ErasePercent(uint32_t elapsedMs);
// Percent of a burn: 180 s plus 1.8 s per MiB of archive (not clamped).
int WritePercent(uint32_t elapsedMs, int64_t stagedSize);

// Background steps and their weights in seconds.
enum Step : int { kEnd = 0, kCopy = 1, kDvdQuickErase = 2, kDvdFullErase = 3, kCdQuickErase = 4, kCdFullErase = 5, kReopen = 6 };
inline constexpr int kMaxSteps = 10;
int StepWeight(int step);

// The job's steps: the copy when asked, the erase that fits the medium, the
// reopen, the end mark.
std::vector<int> BackgroundSteps(bool copy, bool isDvd, bool quickErase);

struct BackgroundEstimate {
    int allwork = 0;
    int done = 0;
    int max = 0;
    int percent = 100;
};
// The job's progress from its steps (up to the end mark, at most kMaxSteps),
// their done flags and the whole seconds since the current step began.
BackgroundEstimate EstimateBackground(const std::array<int, kMaxSteps>& steps, const std::array<int, kMaxSteps>& done,
                                      uint32_t elapsedMs);

// The free-space answer: answered is the service's figure, or none when the
// command failed or its answer is no number.
inline constexpr int64_t kCdCapacity = 681574400;
inline constexpr int64_t kDvdCapacity = 4187593113;
int64_t FreeSpaceFigure(bool answered, int64_t figure, const std::string& mediaType, bool erased, int64_t lastFreeSpace);

// The media type text as kept: one that holds "Unknown" or "DVD" becomes
// "DVD"; and whether a type text is a DVD's (any case).
std::string NormalisedMediaType(const std::string& answer);
bool IsDvdType(const std::string& mediaType);

// The parts of "config/cdw/quickerase" that mean yes, compared exactly.
bool IsQuickEraseSetting(const std::string& value);

}  // namespace DiscProgress
