// Threads that keep the reference table busy beside a test.
#pragma once

#include "Object/MReference.h"
#include "ObjectTestSupport.h"

#include <atomic>
#include <thread>
#include <vector>

namespace CoreTest {

// Threads that make objects of their own, copy their handles and drop them
// until stopped, so that their releases go through the release stack beside
// the test's own.
class ReleasingNeighbours {
public:
    explicit ReleasingNeighbours(int count) {
        for (int t = 0; t < count; ++t)
            threads_.emplace_back([this] {
                while (!stop_.load(std::memory_order_acquire)) {
                    Core::MReference<Core::IObject> own(new Counted);
                    Core::MReference<Core::IObject> copy = own;
                    Core::MReference<Core::IObject> fromId(copy.GetReference());
                }
            });
    }
    ~ReleasingNeighbours() {
        stop_.store(true, std::memory_order_release);
        for (auto& thread : threads_) thread.join();
    }
    ReleasingNeighbours(const ReleasingNeighbours&) = delete;
    ReleasingNeighbours& operator=(const ReleasingNeighbours&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

}  // namespace CoreTest
