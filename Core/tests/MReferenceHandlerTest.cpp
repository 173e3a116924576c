/*
 * Checks the table that gives each object an id, counts its references and destroys it when the
 * last one goes. Tests drive it directly by id and also through MReference handles. The table is
 * shared by the whole process, so most checks compare with a count taken beforehand, while those
 * that need exact ids run in a child process with an emptied table.
 */
#include "Object/MReferenceHandler.h"

#include "Object/MMemoryHandler.h"
#include "Object/MReference.h"
#include "ObjectTestSupport.h"
#include "ReleasingNeighbours.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace Core;
using CoreTest::Counted;
using CoreTest::FailureText;
using CoreTest::IsChain;
using CoreTest::Table;

namespace {

// Holds a handle to another object, which it drops when it is destroyed.
class Holder : public IObject {
public:
    // The member keeps the object alive after the caller's handle is gone; destroying the holder
    // then causes a second release from within the first.
    explicit Holder(MReference<IObject> held) : held(held) {}
    MReference<IObject> held;
};

// Runs a check while the table destroys it.
class WithDestructorHook : public IObject {
public:
    // The hook must be set before the last release: calling an empty std::function throws, and an
    // exception leaving a destructor ends the process.
    ~WithDestructorHook() override { hook(GetReference()); }
    std::function<void(OID)> hook;
};

// Runs body in a child process whose table starts empty (Close forgets every
// row of the parent), so that ids count from 1.
void InEmptyTable(const std::function<void()>& body) {
    // The child works on its own copy of the table, so the parent's rows survive. Failed
    // expectations in the child are not seen by the parent, so they are passed on as exit code 1.
    EXPECT_EXIT(
        {
            Table().Close();
            body();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

TEST(MReferenceHandlerDeathTest, IdsGrowUntilTheTableHolds65535RowsAndThenReuseTheLastFreed) {
    InEmptyTable([] {
        MReference<IObject> first(new Counted);
        MReference<IObject> second(new Counted);
        EXPECT_EQ(first.GetReference().value, 1);
        EXPECT_EQ(second.GetReference().value, 2);
        // Frees id 1, yet the next object gets 3: freed ids wait while the table is still growing.
        first = MReference<IObject>();
        // The temporary handle ends with this statement and frees id 3, so only the second object
        // is left to be counted.
        EXPECT_EQ(MReference<IObject>(new Counted).GetReference().value, 3);
        EXPECT_EQ(Table().ObjectCount(), 1);

        std::vector<MReference<IObject>> objects;
        // GetId takes a row index, which is the id minus one, so index 65534 becomes valid when id
        // 65535 is given out.
        while (MReferenceHandler::GetInstance()->GetId(65534).IsValid() == false)
            objects.emplace_back(new Counted);  // ids 4 up to 65535 (and 1, 3 are free)
        // The vector starts at id 4, so position 9996 holds id 10000. After this erase the later
        // elements move down by one, which puts id 20000 at position 19995.
        objects.erase(objects.begin() + 9996);   // id 10000
        objects.erase(objects.begin() + 19995);  // id 20000
        // Ids were freed in the order 1, 3, 10000, 20000 and come back in reverse, last freed
        // first. Once none are left the table grows again, to 65536.
        objects.emplace_back(new Counted);
        EXPECT_EQ(objects.back().GetReference().value, 20000);
        objects.emplace_back(new Counted);
        EXPECT_EQ(objects.back().GetReference().value, 10000);
        objects.emplace_back(new Counted);
        EXPECT_EQ(objects.back().GetReference().value, 3);
        objects.emplace_back(new Counted);
        EXPECT_EQ(objects.back().GetReference().value, 1);
        objects.emplace_back(new Counted);
        EXPECT_EQ(objects.back().GetReference().value, 65536);
    });
}

TEST(MReferenceHandlerDeathTest, CloseEmptiesTheTableWithoutDestroyingObjects) {
    InEmptyTable([] {
        // Held only by a plain pointer, so nothing drops its count when the rows are forgotten.
        auto* survivor = new Counted;
        const int destroyed = Counted::destroyed;
        Table().Close();
        EXPECT_EQ(Table().ObjectCount(), 0);
        EXPECT_EQ(Counted::destroyed, destroyed);
        // Numbering starts over at 1 although the survivor still exists, so an id kept from before
        // Close may now belong to another object.
        EXPECT_EQ(MReference<IObject>(new Counted).GetReference().value, 1);
        EXPECT_EQ(survivor->GetName(), MString("UnnamedObject"));
    });
}

TEST(MReferenceHandler, TheNullIdIsIgnoredByCountingAndRefusedByGetRefCount) {
    OID null;
    EXPECT_NO_THROW(Table().IncRef(null));
    EXPECT_NO_THROW(Table().DecRef(null));
    EXPECT_EQ(Table().GetObject(null), nullptr);
    EXPECT_EQ(Table().GetType(null), MString(""));
    // The message shows the row index, id minus one: the null id has the value 0 and so reads as
    // -1.
    EXPECT_PRED2(IsChain, FailureText([&] { Table().GetRefCount(null); }),
                 CoreTest::WithSystemText("45610298,40366377,73150209,OID out of range: -1"));
}

TEST(MReferenceHandler, TheLastDecRefDestroysTheObjectAndWhatOnlyItHeld) {
    const int before = Table().ObjectCount();
    const int destroyed = Counted::destroyed;
    auto* inner = new Counted;
    const OID innerId = inner->GetReference();
    // The caller's temporary handle is gone after this line, leaving the member as the only holder
    // of the inner object.
    auto* outer = new Holder(MReference<IObject>(inner));
    const OID outerId = outer->GetReference();
    EXPECT_EQ(Table().ObjectCount(), before + 2);
    // No handle was made for the outer object, so this drops the count it was created with. Its
    // destruction drops the held handle, and the inner object is gone too before the call returns.
    Table().DecRef(outerId);
    EXPECT_EQ(Counted::destroyed, destroyed + 1);
    EXPECT_EQ(Table().ObjectCount(), before);
    // The row still lies within the table but is free, so the text differs from that of an id
    // beyond the end.
    EXPECT_PRED2(IsChain, FailureText([&] { Table().DecRef(outerId); }),
                 CoreTest::WithSystemText("41008887,40366377,55684370,Can't locate OID: " +
                                           std::to_string(outerId.value)));
    EXPECT_THROW(Table().GetObject(innerId), Exception);
}

TEST(MReferenceHandler, IdsBeyondTheTableAreOutOfRange) {
    MReference<IObject> object(new Counted);
    // Far enough past the newest id to miss the table. An id of 5 gives 100005, and the message
    // names index 100004.
    OID beyond(object.GetReference().value + 100000);
    const std::string outOfRange = "73150209,OID out of range: " + std::to_string(beyond.value - 1) + ", ";
    EXPECT_PRED2(IsChain, FailureText([&] { Table().GetObject(beyond); }), "27804428,40366377," + outOfRange);
    EXPECT_PRED2(IsChain, FailureText([&] { Table().IncRef(beyond); }), "32852623,40366377," + outOfRange);
    // A negative value gives a null pointer, and GetId gives an invalid id for an index past the
    // end; neither raises.
    EXPECT_EQ(Table().GetObject(-1), nullptr);
    EXPECT_FALSE(Table().GetId(beyond.value).IsValid());
}

TEST(MReferenceHandler, TypesAreRecordedByHandlesMadeFromPointers) {
    auto* object = new Counted;
    OID id = object->GetReference();
    EXPECT_EQ(Table().GetType(id), MString("unknown"));
    // The handle is declared for IObject, yet the recorded type is Counted: the object's actual
    // class counts, not the handle's.
    MReference<IObject> handle(object);
    EXPECT_EQ(Table().GetType(id), MString("CoreTest::Counted"));
}

TEST(MReferenceHandler, RegisteringTwiceAndReleasingAFreeRowAreRefused) {
    auto* object = new Counted;
    MReference<IObject> handle(object);
    EXPECT_PRED2(IsChain, FailureText([&] { Table().GetId(object); }), "26708773,56599043,Object already exists, ");
    EXPECT_FALSE(Table().GetId(static_cast<IObject*>(nullptr)).IsValid());

    // The index has to be fetched while the row is in use, since Locate refuses an id whose row is
    // free.
    const int index = Table().Locate(handle.GetReference());
    handle = MReference<IObject>();
    EXPECT_PRED2(IsChain, FailureText([&] { Table().Release(index); }), "32044841,25655140,Null pointer, ");
}

// Counts that go wrong inside a destructor: the count is 0 while the table
// destroys the object.
TEST(MReferenceHandler, CountsBelowZeroAreRefused) {
    std::string belowZero, backToZero;
    auto* object = new WithDestructorHook;
    // The failures are caught inside the hook, because they must not leave the destructor. The
    // texts are kept in variables declared before the handle, so they outlive the object, and are
    // compared after the release.
    object->hook = [&](OID id) {
        belowZero = FailureText([&] { Table().DecRef(id); });
        backToZero = FailureText([&] { Table().IncRef(id); });
    };
    MReference<IObject> handle(object);
    handle = MReference<IObject>();
    EXPECT_PRED2(IsChain, belowZero, "41008887,40738150,ref_count < 0, ");
    EXPECT_PRED2(IsChain, backToZero, "32852623,37089005,bar ref count, ");
}

// The failures of the table, of the handles and of the block allocator all end
// in the system's text of the thread's last error.
TEST(MReferenceHandler, TheTableTheHandlesAndTheAllocatorAddTheLastErrorsText) {
    MReference<IObject> object(new Counted);
    const OID beyond(object.GetReference().value + 100000);
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::string chain;
    };
    const Case cases[] = {
        {"registered twice", [&] { Table().GetId(object.GetObject()); },
         CoreTest::WithSystemText("26708773,56599043,Object already exists", ENOENT)},
        {"out of range", [&] { Table().GetObject(beyond); },
         CoreTest::WithSystemText("27804428,40366377,73150209,OID out of range: " + std::to_string(beyond.value - 1),
                                  ENOENT)},
        {"null handle", [] { MReference<IObject>()->GetName(); },
         CoreTest::WithSystemText("41917551,47890663,Null reference", ENOENT)},
        {"empty block", [] { MMemoryHandler::GetInstance()->Alloc(0); },
         CoreTest::WithSystemText("23118839,10051766,Alloc empty", ENOENT)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FailureText([&] {
                      // Set right before the failing call, so the text that ends the chain is
                      // known in advance rather than left over from an earlier system call.
                      errno = ENOENT;
                      c.fail();
                  }),
                  c.chain + CoreTest::LocSuffix())
            << c.name;
    }
}

namespace {

// Takes a while to destroy and counts the destructions that have finished.
class SlowToDestroy : public IObject {
public:
    ~SlowToDestroy() override {
        // The pause widens the time in which another thread could be in the middle of the
        // destruction while the releasing thread has already returned.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        // Counted last, so a higher number means the wait is over. The release order pairs with
        // the acquire loads in the test.
        finished.fetch_add(1, std::memory_order_release);
    }
    static inline std::atomic<int> finished{0};
};

}  // namespace

TEST(MReferenceHandler, TheLastDecRefReturnsOnlyOnceItsObjectIsDestroyedWhileOtherThreadsRelease) {
    CoreTest::ReleasingNeighbours neighbours(7);
    int early = 0;
    for (int round = 0; round < 3000; ++round) {
        const int before = SlowToDestroy::finished.load(std::memory_order_acquire);
        MReference<IObject> only(new SlowToDestroy);
        only = MReference<IObject>();
        // Only this thread creates such objects, so the count must have risen by exactly one.
        // Early returns are summed, not asserted, so a failure shows how often it happened.
        if (SlowToDestroy::finished.load(std::memory_order_acquire) != before + 1) ++early;
    }
    EXPECT_EQ(early, 0);
}
