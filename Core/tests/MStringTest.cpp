// The string value and its pool: sharing, copy on write, the idle-block
// policy, the int stack, and many threads copying and releasing values.
#include "MStringInspect.h"
#include "String/IntStack.h"
#include "String/MString.h"
#include "String/MStringMemoryHandler.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Core;
using CoreTest::FailureOf;
using CoreTest::FailureWithStaleErrno;
using In = MStringInternals;

TEST(IntStack, GrowsWhenFewerThanTwoPlacesRemainAndRefusesEmptyReads) {
    IntStack stack;
    for (int i = 1; i <= 14; ++i) stack.Push(i);
    EXPECT_EQ(stack.Capacity(), 15);
    // With 14 of 15 places used only one remains, so this push enlarges the stack although the
    // value would still fit.
    EXPECT_EQ(stack.Push(15), 15);
    EXPECT_EQ(stack.Capacity(), 30);
    EXPECT_EQ(stack.Size(), 15);
    EXPECT_EQ(stack.Top(), 15);
    for (int i = 0; i < 15; ++i) stack.Pop();
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(FailureWithStaleErrno([&] { stack.Pop(); }), "85969501,stack_size out of range");
    EXPECT_EQ(FailureWithStaleErrno([&] { stack.Top(); }), "21510017,stack_size out of range");
}

TEST(MStringValue, EmptyTextsDifferOnlyInTheirRow) {
    const MString fresh;
    const MString fromEmpty("");
    const MString fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fresh, fromEmpty);
    EXPECT_EQ(fresh.Length(), 0);
    // A default value gets a 16-byte block of its own, while texts built from "" or a null pointer
    // share row 0.
    EXPECT_EQ(In::BlockSize(fresh), 16);
    EXPECT_NE(In::Id(fresh), 0);
    // The conversion to bool tells the rows apart, not the lengths: this value is empty and still
    // true.
    EXPECT_TRUE(static_cast<bool>(fresh));
    EXPECT_EQ(In::Id(fromEmpty), 0);
    EXPECT_EQ(In::Id(fromNull), 0);
    EXPECT_FALSE(static_cast<bool>(fromEmpty));
    EXPECT_STREQ(fromNull.c_str(), "");
}

TEST(MStringValue, BuildsFromBytesCharsAndViews) {
    EXPECT_EQ(MString('x').view(), "x");
    const MString withZero(std::string_view("a\0b", 3));
    EXPECT_EQ(withZero.Length(), 3);
    EXPECT_EQ(withZero.view(), std::string_view("a\0b", 3));
    // A default view has a null data pointer; it is accepted and ends up in row 0 like other empty
    // texts.
    EXPECT_EQ(MString(std::string_view()).Length(), 0);
    EXPECT_EQ(In::Id(MString(std::string_view())), 0);
    EXPECT_STREQ(MString("hello").c_str(), "hello");
}

TEST(MStringValue, CopiesShareUntilOneIsWritten) {
    MString original("shared text");
    MString copy(original);
    EXPECT_EQ(In::Id(copy), In::Id(original));
    EXPECT_EQ(In::Holders(original), 2);

    // str() hands out writable bytes, so it must leave the shared block before returning. The
    // holder count of original drops from 2 to 1, and the write below reaches only the copy.
    char* own = copy.str();
    own[0] = 'S';
    EXPECT_NE(In::Id(copy), In::Id(original));
    EXPECT_EQ(In::Holders(original), 1);
    EXPECT_EQ(original.view(), "shared text");
    EXPECT_EQ(copy.view(), "Shared text");
}

TEST(MStringValue, CStrCopiesOnlyAViewOfASharedBlockThatIsNotTerminated) {
    MString whole("abcdef");
    const char* before = In::Text(whole);
    EXPECT_EQ(whole.c_str(), before);  // already terminated

    MString head = whole.Left(4);  // "abc", followed by 'd' in the shared block
    EXPECT_EQ(In::Id(head), In::Id(whole));
    // The terminator would have to go where whole keeps its 'd', so head must move to a block of
    // its own first.
    const char* own = head.c_str();
    EXPECT_STREQ(own, "abc");
    EXPECT_NE(In::Id(head), In::Id(whole));

    MString unique("abcdef");
    MString view = unique.Left(4);
    unique = MString("other");  // view is now the only holder of its block
    const char* address = In::Text(view);
    // With no other holder left, the zero can overwrite the 'd' in place, so the address stays the
    // same and nothing is copied.
    EXPECT_EQ(view.c_str(), address);
    EXPECT_STREQ(address, "abc");
}

TEST(MStringValue, AWriterNeverGetsTheSharedEmptyRow) {
    MString empty("");
    // Row 0 serves many empty values at once, so a byte written there would show up in the others.
    // A caller asking for writable bytes therefore gets a new 16-byte block.
    char* bytes = empty.str();
    EXPECT_NE(In::Id(empty), 0);
    EXPECT_EQ(In::BlockSize(empty), 16);
    EXPECT_EQ(bytes[0], 0);
    MString other("");
    EXPECT_STREQ(other.c_str(), "");
}

TEST(MStringValue, AssignmentKeepsTheBlockAlive) {
    MString text("assigned");
    const int id = In::Id(text);
    const MString& alias = text;
    // This is self-assignment through an alias. The value is the only holder of its block, so
    // releasing the old text before taking the new one would drop the count to 0 and lose the
    // bytes.
    text = alias;
    EXPECT_EQ(text.view(), "assigned");
    EXPECT_EQ(In::Id(text), id);
    EXPECT_EQ(In::Holders(text), 1);

    MString sameRow = text.Left(3);
    // Both values already sit on the same row and differ only in length: text takes over "as", and
    // the row still counts two holders, text and sameRow.
    text = sameRow;
    EXPECT_EQ(text.view(), "as");
    EXPECT_EQ(In::Holders(text), 2);
}

TEST(MStringValue, MovesLeaveTheSharedEmptyText) {
    MString source("moved");
    const int id = In::Id(source);
    MString target(std::move(source));
    EXPECT_EQ(In::Id(target), id);
    // The moved-from value is put on row 0, so it can still be read and destroyed without touching
    // the block it gave away.
    EXPECT_EQ(In::Id(source), 0);  // NOLINT(bugprone-use-after-move): the moved-from state is defined
    EXPECT_EQ(source.Length(), 0);

    MString other("x");
    other = std::move(target);
    EXPECT_EQ(other.view(), "moved");
    // A move passes the hold on instead of adding one, so the count is still 1 after two moves.
    EXPECT_EQ(In::Holders(other), 1);
}

TEST(MStringPool, ReusesTheLastIdleBlockOfAClass) {
    MStringMemoryHandler pool;
    // Alloc returns a row without a holder: IncRef takes the first hold and gives the block's
    // address, and the DecRef that brings the count to 0 makes the block idle. The 10 bytes are
    // rounded up to the 16-byte class, which is why a request for 16 gets the same row back.
    const int id = pool.Alloc(10);
    char* block = pool.IncRef(id);
    pool.DecRef(id);
    EXPECT_EQ(pool.Alloc(16), id);
    EXPECT_EQ(pool.IncRef(id), block);
    // One byte is just the terminator of an empty text, so the request is answered with row 0.
    EXPECT_EQ(pool.Alloc(1), 0);
}

TEST(MStringPool, KeepsAtMost64IdleBlocksAndOneMegabytePerClass) {
    struct Case {
        int size;
        int idle;
    };
    // The tighter of the two limits decides. For 16-byte blocks it is the count of 64; for 32768
    // bytes it is 1048576 / 32768 = 32 blocks. A 2 MB block exceeds the megabyte alone, yet one is
    // still kept.
    for (const Case c : {Case{16, 64}, Case{32768, 32}, Case{2 * 1048576, 1}}) {
        MStringMemoryHandler pool;
        std::vector<int> ids;
        for (int i = 0; i < 65; ++i) {
            ids.push_back(pool.Alloc(c.size));
            pool.IncRef(ids.back());
        }
        for (int id : ids) pool.DecRef(id);
        EXPECT_EQ(pool.Find(c.size).Size(), c.idle) << c.size;
        // Find(0) lists the rows that have lost their block, so the idle rows and these together
        // make up the 65.
        EXPECT_EQ(pool.Find(0).Size(), 65 - c.idle) << c.size;
        EXPECT_EQ(pool.Capacity(ids.back()), c.idle == 65 ? c.size : 0) << c.size;
        // Blocks are released in the order of ids, so the first c.idle of them are kept and the
        // last kept one is handed out first: for 32768 bytes that is ids[31].
        EXPECT_EQ(pool.Alloc(c.size), ids[static_cast<size_t>(c.idle) - 1]) << c.size;
    }
}

TEST(MStringPool, FreedRowsAreReusedBeforeTheTableGrows) {
    MStringMemoryHandler pool;
    std::vector<int> ids;
    // One more than the 64 idle blocks a class keeps, so the last release frees its block and
    // leaves a row without one.
    for (int i = 0; i < 65; ++i) ids.push_back(pool.Alloc(16)), pool.IncRef(ids.back());
    for (int id : ids) pool.DecRef(id);
    const int rows = pool.RowCount();
    const int reused = pool.Alloc(64);  // no idle 64-byte block: takes the row without one
    EXPECT_EQ(reused, ids.back());
    EXPECT_EQ(pool.RowCount(), rows);
    EXPECT_EQ(pool.Capacity(reused), 64);
}

TEST(MStringPool, RefusesBadIdsDoubleReleasesAndHugeRequests) {
    MStringMemoryHandler pool;
    const int rows = pool.RowCount();
    // Valid ids run from 0 to RowCount() - 1, so the row count itself is the first bad one. The
    // texts end without the system's message although errno holds ENOENT.
    EXPECT_EQ(FailureWithStaleErrno([&] { pool.IncRef(rows); }), "42077383,54881562,Bad string id");
    EXPECT_EQ(FailureWithStaleErrno([&] { pool.IncRef(-1); }), "42077383,54881562,Bad string id");
    EXPECT_EQ(FailureWithStaleErrno([&] { pool.DecRef(-7); }), "39029028,94618586,Bad string id");
    EXPECT_EQ(FailureWithStaleErrno([&] { pool.IsUnique(-1); }), "39797945,67715555,Bad string id");
    EXPECT_EQ(FailureWithStaleErrno([&] { pool.Capacity(rows + 3); }), "33637667,51581964,Bad string id");

    const int id = pool.Alloc(20);
    pool.IncRef(id);
    pool.DecRef(id);
    // The row is already idle with a count of 0. Accepting another release could list it as idle
    // twice and hand one block to two values.
    EXPECT_EQ(FailureWithStaleErrno([&] { pool.DecRef(id); }), "39029028,16600364,String deallocated twice");

    EXPECT_THROW(pool.Alloc(MStringMemoryHandler::kLargestBlock + 1), std::bad_alloc);
    EXPECT_EQ(FailureOf([] { MString("x").Reserve(1 << 30); }), "35041709,Unknown Error");
}

TEST(MStringPool, RowZeroSurvivesAnyNumberOfEmptyValues) {
    for (int i = 0; i < 1000; ++i) {
        MString empty("");
        MString copy(empty);
    }
    // The single byte is the terminator. The row must stay in place when the last empty value is
    // gone, because later empty texts point at it without allocating.
    EXPECT_EQ(MStringMemoryHandler::Instance().Capacity(0), 1);
    EXPECT_STREQ(MString("").c_str(), "");
}

// Each thread keeps some idle rows of its own; one that ends must hand them
// back, or every short-lived thread would leave its rows behind and the row
// table would grow with the number of threads ever started.
TEST(MStringPool, ThreadsThatEndHandTheirOwnIdleRowsBack) {
    const auto threadHoldingEightValues = [] {
        std::thread([] {
            std::vector<MString> held;
            // The eight values live at the same time, so they need eight rows of one size class,
            // and these become idle together when the vector is destroyed at the end of the
            // thread.
            for (int i = 0; i < 8; ++i) held.emplace_back(std::string(2000, static_cast<char>('a' + i)));
        }).join();
    };
    // Enough threads that every shard of the pool has been used once.
    for (int i = 0; i < 32; ++i) threadHoldingEightValues();
    const int rows = MStringMemoryHandler::Instance().RowCount();
    for (int i = 0; i < 200; ++i) threadHoldingEightValues();
    // The 200 threads use 8 rows each, so lost rows would add up to 1600. The bound allows for
    // less than one new row per thread.
    EXPECT_LT(MStringMemoryHandler::Instance().RowCount() - rows, 200);
}

// Many threads copy, slice, write, make and release values, some of them
// sharing blocks; the sanitizers and the final counts show that no reference
// was lost. Enough values live at once to make the row table grow meanwhile.
TEST(MStringPool, ThreadsCopyingAndReleasingSharedValuesLoseNoCount) {
    const MString shared("a text shared by every thread");
    std::vector<MString> seeds;
    for (int i = 0; i < 8; ++i) seeds.emplace_back(MString("seed ") + MString(i));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop changes it while the threads run. shared and the
        // seeds may be captured by reference, since the threads are joined before these go out of
        // scope.
        threads.emplace_back([&, t] {
            std::vector<MString> mine;
            for (int i = 0; i < 20000; ++i) {
                MString copy(shared);
                // The cases cover three kinds of value: a slice of the shared block ("text"), a
                // further holder of a seed that other threads also use, and a new block, such as
                // "2a " for i = 2.
                switch (i % 3) {
                    case 0: mine.push_back(copy.SubString(3, 4)); break;
                    case 1: mine.push_back(seeds[static_cast<size_t>((t + i) % 8)]); break;
                    default: mine.push_back(MString(i) + copy.Left(3)); break;
                }
                // The value often shares its block here, so the append has to separate it first.
                // At i = 0 the slice "text" becomes "textx" while shared must keep its bytes.
                if (i % 7 == 0) mine.back() += 'x';
                // At 401 values the oldest 200 go at once, so releases come in bursts while 201
                // values stay alive.
                if (mine.size() > 400) mine.erase(mine.begin(), mine.begin() + 200);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // The vectors of the threads are gone after the joins, so only the value itself may still hold
    // the row. A higher count means a lost release, a lower one a lost hold.
    EXPECT_EQ(In::Holders(shared), 1);
    for (const MString& seed : seeds) EXPECT_EQ(In::Holders(seed), 1);
    EXPECT_EQ(shared.view(), "a text shared by every thread");
    EXPECT_GT(MStringMemoryHandler::Instance().RowCount(), 256);
}
