#include "Object/CastMemo.h"

#include <atomic>
#include <functional>

namespace Core {

namespace {

struct Kept {
    CastQuestion question{};
    std::ptrdiff_t answer = 0;
    unsigned generation = 0;  // 0: nothing kept
};

// A thread meets a few dozen kinds of object at most in its loops.
constexpr size_t kKeptPerThread = 64;

// Bumped by ForgetCasts; what was kept under another generation is stale.
// It starts at 1, so that a slot's 0 means nothing kept.
std::atomic<unsigned> generation{1};

thread_local Kept kept[kKeptPerThread];

Kept& SlotOf(const CastQuestion& question) {
    const size_t hash = std::hash<const void*>{}(question.whole) * 31 + std::hash<const void*>{}(question.target) * 7 +
                        static_cast<size_t>(question.objectAt);
    return kept[(hash ^ (hash >> 7)) % kKeptPerThread];
}

bool Same(const CastQuestion& a, const CastQuestion& b) {
    return a.whole == b.whole && a.objectAt == b.objectAt && a.target == b.target;
}

}  // namespace

std::optional<std::ptrdiff_t> RecalledCast(const CastQuestion& question) {
    const Kept& slot = SlotOf(question);
    if (slot.generation != generation.load(std::memory_order_acquire) || !Same(slot.question, question))
        return std::nullopt;
    return slot.answer;
}

void RememberCast(const CastQuestion& question, std::ptrdiff_t answer) {
    Kept& slot = SlotOf(question);
    slot.question = question;
    slot.answer = answer;
    slot.generation = generation.load(std::memory_order_acquire);
}

void ForgetCasts() { generation.fetch_add(1, std::memory_order_acq_rel); }

}  // namespace Core
