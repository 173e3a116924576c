#include "Thread/MCriticalSection.h"

#include "Object/Exception.h"
#include "Platform/System.h"

#include <cerrno>

namespace Core {

namespace {

constexpr int kConstructorCode = 38756693;
constexpr int kDestructorCode = 41823042;
constexpr int kEnterCode = 38756694;
constexpr int kLeaveCode = 41823043;
constexpr int kNullSectionCode = 23352824;
constexpr int kHeldTooLongCode = 23352825;

constexpr uint32_t kWaitBoundMs = 5000;

int SelfMark() { return Platform::CurrentThreadId() + 5; }

std::atomic<int> mainThread{0};

}  // namespace

MCriticalSection::MCriticalSection() : section_(nullptr) {
    Guarded(kConstructorCode, [&] { section_ = new std::mutex; });
}

MCriticalSection::~MCriticalSection() {
    GuardedNoThrow(kDestructorCode, [&] {
        owner_.store(0, std::memory_order_release);
        delete section_;
        section_ = nullptr;
    });
}

void MCriticalSection::Enter(int callerCode) {
    const int self = SelfMark();
    if (owner_.load(std::memory_order_acquire) == self) {
        ++count_;
        return;
    }
    try {
        if (section_ == nullptr) RaiseWithSystemText(kNullSectionCode, "Enter null critical section", errno);
        if (!section_->try_lock()) {
            // Poll in bursts of 1 ms sleeps; past the bound, report and block,
            // so that the caller never runs its guarded code without the lock.
            Platform::SleepMs(0);
            const uint32_t start = Platform::TickCount();
            bool locked = false;
            while (!locked) {
                for (int i = 0; i < 100 && !(locked = section_->try_lock()); ++i) Platform::SleepMs(1);
                if (!locked && Platform::TickCount() - start > kWaitBoundMs) {
                    LogError(kHeldTooLongCode,
                             "Critical section held too long by " + std::to_string(owner_.load() - 5) +
                                 " (caller " + std::to_string(lastCaller_) + "), waiting for caller " +
                                 std::to_string(callerCode));
                    section_->lock();
                    locked = true;
                }
            }
        }
        lastCaller_ = callerCode;
        count_ = 1;
        owner_.store(self, std::memory_order_release);
    } catch (...) {
        // Only a destroyed section gets here: there is no lock to give the
        // caller, and running its code unlocked would be worse than failing.
        RethrowWithCode(kEnterCode);
    }
}

bool MCriticalSection::TryEnter(int callerCode) {
    const int self = SelfMark();
    if (owner_.load(std::memory_order_acquire) == self) {
        ++count_;
        return true;
    }
    if (section_ == nullptr || !section_->try_lock()) return false;
    lastCaller_ = callerCode;
    count_ = 1;
    owner_.store(self, std::memory_order_release);
    return true;
}

void MCriticalSection::Leave() {
    Guarded(kLeaveCode, [&] {
        if (owner_.load(std::memory_order_acquire) != SelfMark()) return;
        if (count_ >= 2) {
            --count_;
            return;
        }
        if (section_ == nullptr) return;
        count_ = 0;
        lastCaller_ = -1;
        owner_.store(0, std::memory_order_release);
        section_->unlock();
    });
}

namespace {
std::recursive_mutex& GlobalSection() {
    static auto* section = new std::recursive_mutex;  // lives until the process ends
    return *section;
}
std::atomic<int> globalOwner{0};
thread_local int globalDepth = 0;  // how often this thread holds the global lock
}  // namespace

void EnterGlobalLock() {
    GlobalSection().lock();
    ++globalDepth;
    globalOwner.store(SelfMark(), std::memory_order_release);
}

void LeaveGlobalLock() {
    if (globalDepth == 0) return;  // not held by this thread: nothing to give back
    --globalDepth;
    globalOwner.store(0, std::memory_order_release);
    GlobalSection().unlock();
}

int GlobalLockOwner() { return globalOwner.load(std::memory_order_acquire); }

void SetMainThread(int threadId) { mainThread.store(threadId, std::memory_order_release); }

int GetMainThread() { return mainThread.load(std::memory_order_acquire); }

}  // namespace Core
