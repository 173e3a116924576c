// The storage operations of the vector and the linked list.
#include "ListTestKinds.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <regex>
#include <thread>
#include <vector>

using namespace Core;
using namespace CoreTest;

// Holds no state. The kind given as TypeParam builds the lists and also supplies the expected
// failure codes, which may differ between the two implementations.
template <class Kind>
class Lists : public ::testing::Test {};
using Kinds = ::testing::Types<VectorKind, LinkedKind>;
TYPED_TEST_SUITE(Lists, Kinds);

TYPED_TEST(Lists, ANewListIsEmpty) {
    StringList list = Strings<TypeParam>({});
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->IndexOf("a"), -1);
    EXPECT_PRED2(IsChain, FailureText([&] { list->Get(0); }), TypeParam::kGetOutOfRange);
}

// A failure carries every catching level's code and the location suffix, and
// each level writes one line to the error log. The raise site's ", " is
// followed by the system's text for errno, none here (FailureText clears it).
TYPED_TEST(Lists, AFailureIsChainedAndLoggedOncePerLevel) {
    TempFolder folder;
    SetLogDir(folder.Path().c_str());
    // Saved here and put back below, because the setting is shared by the whole process and later
    // tests would otherwise see this thread as the main one.
    const int mainThread = GetMainThread();
    SetMainThread(Platform::CurrentThreadId());

    StringList three = Strings<TypeParam>({"a", "b", "c"});
    const std::string get = FailureText([&] { three->Get(5); });
    EXPECT_EQ(get, TypeParam::kGetOutOfRange + LocSuffix());
    EXPECT_NE(get.find("[MTID:" + std::to_string(Platform::CurrentThreadId()) + "]"), std::string::npos);
    // Take on an empty list has no index to fall back on. The failure of the inner Get passes
    // through Take, which adds its own code in front.
    const std::string take = FailureText([] { Strings<TypeParam>({})->Take(0); });
    EXPECT_EQ(take, std::string(TypeParam::kTake) + "," + TypeParam::kGetOutOfRange + LocSuffix());

    SetMainThread(mainThread);
    // Logging is turned away from the temporary folder before the file is read and the folder
    // goes.
    SetLogDir("");
    const std::string log = ReadFile(folder / "errors.log");
    // One log line is a time with milliseconds, a tab, a number and a colon, the failure text, two
    // spaces and a line end of CR and LF. The group captures only the failure text.
    const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\t-?\d+: ([^\r\n]*)  \r\n)");
    std::vector<std::string> bodies;
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) bodies.push_back((*it)[1]);
    // One line comes from Get and two from Take, whose inner failure is logged first. That makes
    // the whole text of Take the third line.
    ASSERT_EQ(bodies.size(), 3u) << log;
    EXPECT_EQ(bodies[0], get);
    EXPECT_EQ(bodies[2], take);
}

// After the removal two elements are left, so index 2 is just past the end. RemoveAt and Set both
// refuse it, and the contents stay "a,c" through all three failures.
TYPED_TEST(Lists, RemoveAtChecksTheIndexBeforeAnyChange) {
    StringList list = Strings<TypeParam>({"a", "b", "c"});
    list->RemoveAt(1);
    EXPECT_EQ(Join(list), "a,c");
    EXPECT_PRED2(IsChain, FailureText([&] { list->RemoveAt(2); }), TypeParam::kRemoveAtOutOfRange);
    EXPECT_PRED2(IsChain, FailureText([&] { list->RemoveAt(-1); }), TypeParam::kRemoveAtOutOfRange);
    EXPECT_PRED2(IsChain, FailureText([&] { list->Set(2, "x"); }), TypeParam::kSetOutOfRange);
    EXPECT_EQ(Join(list), "a,c");
}

// Insert never refuses an index. From "a,b" the steps give "a,x,b", then "a,x,b,y" as 5 lies past
// the end, then "z,a,x,b,y" as -3 counts as 0.
TYPED_TEST(Lists, InsertAppendsPastTheEndAndPutsNegativeIndexesFirst) {
    StringList list = Strings<TypeParam>({"a", "b"});
    list->Insert(1, "x");
    list->Insert(5, "y");
    list->Insert(-3, "z");
    EXPECT_EQ(Join(list), "z,a,x,b,y");
    StringList empty = Strings<TypeParam>({});
    empty->Insert(-1, "q");
    EXPECT_EQ(Join(empty), "q");
}

// Take moves the index to the nearest element where Get and RemoveAt raise: 7 in a list of three
// becomes 2, and -1 becomes 0.
TYPED_TEST(Lists, TakeBringsTheIndexIntoRange) {
    StringList list = Strings<TypeParam>({"a", "b", "c"});
    EXPECT_EQ(list->Take(7), MString("c"));
    EXPECT_EQ(Join(list), "a,b");
    EXPECT_EQ(list->Take(-1), MString("a"));
    EXPECT_EQ(Join(list), "b");
}

TYPED_TEST(Lists, RemoveTakesTheOccurrenceThatIndexOfFinds) {
    StringList list = Strings<TypeParam>({"a", "b", "a"});
    EXPECT_PRED2(IsChain, FailureText([&] { list->Remove("x"); }), TypeParam::kRemoveMissing);
    EXPECT_EQ(list->Count(), 3);
    list->Remove("a");  // no position remembered after the failed search: the first
    EXPECT_EQ(Join(list), "b,a");
}

// Strings compare by byte value, so the capital "B" comes before every small letter, and "a"
// before the longer "ab".
TYPED_TEST(Lists, SortOrdersStringsByBytesAndHandlesByName) {
    StringList strings = Strings<TypeParam>({"b", "a", "B", "ab"});
    strings->Sort();
    EXPECT_EQ(Join(strings), "B,a,ab,b");
    // Sorting once does not turn the list into one that reports itself sorted.
    EXPECT_FALSE(strings->IsSorted());

    HandleList handles = Handles<TypeParam>({Named("m"), Named("c"), Named("x")});
    handles->Sort();
    EXPECT_EQ(Join(handles), "c,m,x");
}

// Comparing with the empty handle raises in the middle of the sort. The order is then open, but no
// element may be lost or doubled.
TYPED_TEST(Lists, ANullElementMakesSortFailWithoutLosingElements) {
    HandleList handles = Handles<TypeParam>({Named("b"), Handle(), Named("a")});
    EXPECT_PRED2(IsChain, FailureText([&] { handles->Sort(); }),
                 std::string(TypeParam::kSort) + ",93454690,32632338,Null reference, ");
    EXPECT_EQ(handles->Count(), 3);
    std::string names = Join(handles);
    // Sorting the characters makes the check independent of the order left behind: two commas, a
    // dash for the empty handle, then the two names.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, ",,-ab");
}

TYPED_TEST(Lists, RemovingElementsReleasesTheirObjects) {
    const int destroyed = Counted::destroyed;
    HandleList handles = Handles<TypeParam>({Named("a"), Named("b"), Named("c"), Named("d")});
    handles->RemoveAt(0);
    handles->Set(0, Named("e"));
    // "a" went with RemoveAt and "b" when Set put "e" in its place. Clear then releases "c", "d"
    // and "e", which makes five.
    EXPECT_EQ(Counted::destroyed, destroyed + 2);
    handles->Clear();
    EXPECT_EQ(handles->Count(), 0);
    EXPECT_EQ(Counted::destroyed, destroyed + 5);
    EXPECT_PRED2(IsChain, FailureText([&] { handles->Get(0); }), TypeParam::kGetOutOfRange);
    handles->Add(Named("f"));
    EXPECT_EQ(Join(handles), "f");
}

// An element whose destructor reads the list that is releasing it.
class ReadsListWhenDestroyed : public Counted {
public:
    // Keeps the id and not a handle: a handle to the list inside one of its own elements would
    // keep both alive for good.
    explicit ReadsListWhenDestroyed(HandleList list) : list(list.GetReference()) {}
    // Turns the id back into a handle for a moment and records how many elements the list shows
    // while this one is being destroyed.
    ~ReadsListWhenDestroyed() override {
        HandleList held(list);
        countSeen = held->Count();
    }
    OID list;
    static inline int countSeen = -1;
};

// The storage has to be up to date before a reference is let go, since the destructor may call
// back into the list. The removed element sees the two that remain, and after Clear the destructor
// sees none.
TYPED_TEST(Lists, ADestructorThatAReleaseRunsMayReadTheList) {
    HandleList handles = Handles<TypeParam>({Named("a"), Named("b")});
    handles->Add(Handle(new ReadsListWhenDestroyed(handles)));
    handles->RemoveAt(2);
    EXPECT_EQ(ReadsListWhenDestroyed::countSeen, 2);
    handles->Insert(0, Handle(new ReadsListWhenDestroyed(handles)));
    handles->Clear();
    EXPECT_EQ(ReadsListWhenDestroyed::countSeen, 0);
}

// Random operations against a plain vector; the elements are distinct, so
// every IndexOf has one answer.
TYPED_TEST(Lists, AgreeWithAPlainVectorOverRandomOperations) {
    StringList list = Strings<TypeParam>({});
    std::vector<std::string> model;
    // A fixed seed, so that a failing step comes up again in the next run.
    std::mt19937 random(20240517);
    int next = 0;
    const auto fresh = [&] { return "e" + std::to_string(next++); };
    // Needs a size above zero, as it takes a remainder by it. That is why the cases that pick an
    // existing element first check for an empty list.
    const auto pick = [&](int size) { return static_cast<int>(random() % static_cast<unsigned>(size)); };
    for (int step = 0; step < 4000; ++step) {
        const int size = static_cast<int>(model.size());
        switch (random() % 8) {
            case 0:
            // Two of the eight cases add and one inserts, against two that remove, so the list
            // tends to grow, by about 500 elements over the 4000 steps.
            case 1: {
                const std::string item = fresh();
                list->Add(item.c_str());
                model.push_back(item);
                break;
            }
            case 2: {
                // Reaches one below and one beyond the valid positions: with four elements the
                // index runs from -1 to 5. The clamp below repeats in the model what Insert does
                // with such an index.
                const int index = pick(size + 3) - 1;
                const std::string item = fresh();
                list->Insert(index, item.c_str());
                model.insert(model.begin() + std::clamp(index, 0, size), item);
                break;
            }
            case 3:
                if (size > 0) {
                    const int index = pick(size);
                    list->RemoveAt(index);
                    model.erase(model.begin() + index);
                }
                break;
            case 4:
                if (size > 0) {
                    const int index = pick(size);
                    const std::string item = fresh();
                    list->Set(index, item.c_str());
                    model[static_cast<size_t>(index)] = item;
                }
                break;
            case 5:
                if (size > 0) {
                    const int index = pick(size);
                    ASSERT_EQ(list->IndexOf(model[static_cast<size_t>(index)].c_str()), index) << step;
                }
                break;
            case 6:
                if (size > 0) {
                    const int index = pick(size);
                    ASSERT_EQ(std::string(list->Get(index).view()), model[static_cast<size_t>(index)]) << step;
                }
                break;
            case 7:
                if (size > 0) {
                    const int index = pick(size);
                    // The index is always in range here, so the answer is simply the element at
                    // that position in the model.
                    ASSERT_EQ(std::string(list->Take(index).view()), model[static_cast<size_t>(index)]) << step;
                    model.erase(model.begin() + index);
                }
                break;
        }
        ASSERT_EQ(list->Count(), static_cast<int>(model.size())) << step;
    }
    // The steps compare only the count and single elements; this last pass compares the whole
    // contents in order.
    for (int i = 0; i < list->Count(); ++i) ASSERT_EQ(std::string(list->Get(i).view()), model[static_cast<size_t>(i)]);
}

// Reads take the list's lock too, so readers and writers on several threads
// never see the storage half changed.
TYPED_TEST(Lists, ThreadsMayReadWhileOthersWrite) {
    // Two writers and two readers share this list, each thread holding its own handle to it. One
    // element is there from the start, so no reader should ever count less than one.
    StringList list = Strings<TypeParam>({"seed"});
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([list] {
            for (int i = 0; i < 300; ++i) {
                // Each round adds, removes and adds again, for a net gain of one. A writer removes
                // only after its own insertion, so RemoveAt(0) finds an element whatever the other
                // writer does.
                list->Insert(i % 7, "w");
                list->RemoveAt(0);
                list->Add("w");
            }
        });
        threads.emplace_back([list] {
            for (int i = 0; i < 300; ++i) {
                const int count = list->Count();
                EXPECT_GE(count, 1);
                list->IndexOf("absent");
                try {
                    list->Get(i % 5);
                } catch (const Exception&) {  // the index may have gone meanwhile
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // The seed and 300 elements from each of the two writers: 601. A lost update would change this
    // number.
    EXPECT_EQ(list->Count(), 1 + 2 * 300);
}

// Once "a" was found at 1, that position is tried first. It still holds "a" after Set, so the
// answer stays 1 although position 0 now matches too. With duplicates, IndexOf need not give the
// first one.
TEST(VectorList, IndexOfTriesTheLastFoundPositionFirst) {
    StringList list = Strings<VectorKind>({"c", "a"});
    EXPECT_EQ(list->IndexOf("a"), 1);
    list->Set(0, "a");
    EXPECT_EQ(Join(list), "a,a");
    EXPECT_EQ(list->IndexOf("a"), 1);
}

// Get(2) leaves the cursor on the last element, and the search tries that one first. The failed
// search for "x" drops the cursor, so the next search starts from the front and finds 1.
TEST(LinkedList, IndexOfTriesTheCursorFirst) {
    StringList list = Strings<LinkedKind>({"c", "a", "a"});
    EXPECT_EQ(list->Get(2), MString("a"));
    EXPECT_EQ(list->IndexOf("a"), 2);
    EXPECT_EQ(list->IndexOf("x"), -1);
    EXPECT_EQ(list->IndexOf("a"), 1);
}

TEST(LinkedList, TheCursorAndCacheFollowRemovalsAndInsertions) {
    StringList four = Strings<LinkedKind>({"a", "b", "c", "d"});
    // Puts the cursor on "d", behind the element removed next. The remembered index must move down
    // with it, or Get(2) would answer the wrong element.
    four->Get(3);
    four->RemoveAt(1);
    EXPECT_EQ(four->Get(2), MString("d"));
    EXPECT_EQ(four->Get(1), MString("c"));

    StringList three = Strings<LinkedKind>({"a", "b", "c"});
    three->Get(2);
    // The insertion lies in front of the cursor on "c", which therefore moves from 2 to 3.
    three->Insert(1, "x");
    EXPECT_EQ(three->Get(3), MString("c"));
    EXPECT_EQ(Join(three), "a,x,b,c");

    StringList one = Strings<LinkedKind>({"a"});
    // A search that fails on a single element leaves no position behind. The element added
    // afterwards must still be found at 1.
    EXPECT_EQ(one->IndexOf("x"), -1);
    one->Add("b");
    EXPECT_EQ(one->Get(0), MString("a"));
    EXPECT_EQ(one->Get(1), MString("b"));
}

// Each element holds its own index as text, so a wrong step shows at once. The order of the reads
// mixes long jumps from end to end with moves to a neighbour, as from 1000 to 1001.
TEST(LinkedList, JumpsAnswerTheRightElementsInAnyOrder) {
    StringList list = Strings<LinkedKind>({});
    for (int i = 0; i < 2000; ++i) list->Add(MString(i));
    for (const int index : {1999, 3, 1000, 1001, 0, 1998, 512, 4})
        EXPECT_EQ(list->Get(index), MString(index)) << index;
}

// The two objects share a name and differ only in identity, so comparing the handles shows whether
// the sort has swapped them.
TEST(LinkedList, SortKeepsEqualElementsInTheirOrder) {
    const Handle first = Named("same"), second = Named("same");
    HandleList handles = Handles<LinkedKind>({Named("z"), first, Named("a"), second});
    handles->Sort();
    EXPECT_EQ(Join(handles), "a,same,same,z");
    EXPECT_TRUE(handles->Get(1) == first);
    EXPECT_TRUE(handles->Get(2) == second);
}
