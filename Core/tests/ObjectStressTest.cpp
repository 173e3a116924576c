// Many threads copying and releasing handles, passing objects from one
// thread to another through a shared list and locking objects by id. Run
// under the sanitizers it shows lost counts, races and use after free.
#include "Container/MListImplVector.h"
#include "Object/MReference.h"
#include "Object/ScopeLock.h"
#include "ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

using namespace Core;
using CoreTest::Counted;
using CoreTest::Table;

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 3000;
constexpr int kShared = 16;

// A shared object with a counter that only the holder of its id lock changes.
class SharedObject : public Counted {
public:
    long counter = 0;
};

}  // namespace

TEST(ObjectStress, ThreadsSharingHandlesListsAndLocksLoseNoCount) {
    const int objectsBefore = Table().ObjectCount();
    const int destroyedBefore = Counted::destroyed;
    std::vector<MReference<SharedObject>> shared;
    for (int i = 0; i < kShared; ++i) shared.emplace_back(new SharedObject);
    MReference<IList<MReference<Counted>>> passed(new MListImplVector<MReference<Counted>>);

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::array<MReference<SharedObject>, 4> held;
            for (int round = 0; round < kRounds; ++round) {
                const auto& a = shared[static_cast<size_t>((round + t) % kShared)];
                const auto& b = shared[static_cast<size_t>((round * 7 + t) % kShared)];
                held[static_cast<size_t>(round % 4)] = a;  // copy and assign
                MReference<IObject> widened = b;           // convert
                MReference<SharedObject> fromId(b.GetReference());
                {
                    // Two ids in one order, so that the threads never wait in a cycle.
                    const int first = std::min(a->GetId32(), b->GetId32());
                    const int second = std::max(a->GetId32(), b->GetId32());
                    ObjScopeLock lockFirst(static_cast<unsigned long>(first), 11111111);
                    ObjScopeLock lockSecond(static_cast<unsigned long>(second), 22222222);
                    ++a->counter;
                }
                // Objects made here are released on whichever thread takes them.
                passed->Add(MReference<Counted>(new Counted));
                try {
                    passed->Take(0);
                } catch (const Exception&) {  // the other threads emptied it meanwhile
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();

    long total = 0;
    for (const auto& object : shared) {
        EXPECT_EQ(Table().GetRefCount(object.GetReference()), 1);
        total += object->counter;
    }
    EXPECT_EQ(total, static_cast<long>(kThreads) * kRounds);
    const int left = passed->Count();
    passed->Clear();
    EXPECT_EQ(Table().GetRefCount(passed.GetReference()), 1);
    passed = MReference<IList<MReference<Counted>>>();
    shared.clear();
    EXPECT_EQ(Table().ObjectCount(), objectsBefore);
    EXPECT_EQ(Counted::destroyed - destroyedBefore, kShared + kThreads * kRounds);
    EXPECT_GE(left, 0);
}
