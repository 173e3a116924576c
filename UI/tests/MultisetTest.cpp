// The sorted list of object handles that holds every node's children.
#include "Container/MListImplMultiset.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace ViewTest;

namespace {

// Checks that a list filled through Add keeps its elements in name order, and that lookups,
// removals and index access respect that order. Tests build a list through the helpers, change it
// through the list interface and compare the joined names or the handles with the expected order.
// Several objects may share a name, so namesakes are told apart by comparing handles. The last
// test applies random operations to the list and to a sorted vector side by side and requires both
// to agree.
class Named : public Core::IObject {
public:
    explicit Named(const char* name) { SetName(name); }
};
using Item = Core::MReference<Named>;
using ItemList = Core::MReference<Core::IList<Item>>;

Item New(const char* name) { return Item(new Named(name)); }
ItemList Multiset() { return ItemList(new MListImplMultiset<Item>); }

// Adds the items one at a time, so the order of the argument is the arrival order that settles the
// order among equal names.
ItemList Filled(std::vector<Item> items) {
    ItemList list = Multiset();
    for (const Item& item : items) list->Add(item);
    return list;
}

}  // namespace

TEST(Multiset, KeepsSignedByteNameOrderAndEqualNamesInArrivalOrder) {
    const Item firstA = New("a");
    const Item secondA = New("a");
    // The accented name starts with byte 0xC3, which is negative as a signed char and so sorts
    // before "B" (66), while "B" sorts before "a" (97).
    ItemList list = Filled({New("b"), New("B"), firstA, New("ab"), secondA, New("\xC3\xA9t\xC3\xA9")});
    EXPECT_EQ(Names(list), "\xC3\xA9t\xC3\xA9,B,a,a,ab,b");
    EXPECT_TRUE(list->Get(2) == firstA);
    EXPECT_TRUE(list->Get(3) == secondA);
    EXPECT_TRUE(list->IsSorted());
}

TEST(Multiset, FindsByNameAndByIdentityNotByNamesake) {
    const Item a = New("a");
    ItemList list = Filled({a, New("c"), New("a")});
    // Two elements are named "a"; the lookup by name has to give the one that was added first.
    EXPECT_TRUE(list->Get(Core::MString("a")) == a);
    EXPECT_FALSE(list->Get(Core::MString("b")).IsValid());
    EXPECT_FALSE(list->Contains(Core::MString("b")));
    EXPECT_TRUE(list->Contains(Core::MString("c")));
    // Shares its name with two elements but is neither of them, so a search that stopped at the
    // first equal name would wrongly find it.
    const Item stranger = New("a");
    EXPECT_EQ(list->IndexOf(stranger), -1);
    EXPECT_TRUE(Holds(FailureText([&] { list->Get(stranger); }), "Item not found"));
    EXPECT_TRUE(Holds(FailureText([&] { list->Remove(stranger); }), "Item not found"));
    EXPECT_EQ(Names(list), "a,a,c");
    EXPECT_TRUE(list->Get(a) == a);
}

TEST(Multiset, RefusesPlacementAndNullObjects) {
    ItemList list = Filled({New("a"), New("c")});
    EXPECT_TRUE(Holds(FailureText([&] { list->Insert(0, New("b")); }), ",Insert not allowed on sorted mutliset list[MTID:"));
    EXPECT_TRUE(Holds(FailureText([&] { list->Add(Item()); }), ",Null object[MTID:"));
    list->Sort();
    EXPECT_EQ(Names(list), "a,c");
    // Index 0 only says which element goes. "a" is dropped and "d" is filed by its name, giving
    // "c,d" and not "d,c".
    list->Set(0, New("d"));
    EXPECT_EQ(Names(list), "c,d");
}

TEST(Multiset, FixesTheNamesOfItsElements) {
    const Item a = New("a");
    ItemList list = Filled({a});
    // A rename inside the list would break the sort order without the list knowing, so the element
    // itself refuses it.
    EXPECT_TRUE(Holds(FailureText([&] { a->SetName("z"); }), "Name is index"));
    list->Remove(a);
    // Leaving the list does not lift the lock; the rename succeeds after NameIsNotIndex.
    EXPECT_TRUE(Holds(FailureText([&] { a->SetName("z"); }), "Name is index"));
    a->NameIsNotIndex();
    a->SetName("z");
    EXPECT_EQ(std::string(a->GetName().view()), "z");
}

TEST(Multiset, TakeBringsTheIndexIntoRange) {
    ItemList list = Filled({New("a"), New("b"), New("c")});
    // With three elements 99 becomes 2 and takes "c"; then -5 becomes 0 and takes "a", which
    // leaves "b".
    EXPECT_EQ(std::string(list->Take(99)->GetName().view()), "c");
    EXPECT_EQ(std::string(list->Take(-5)->GetName().view()), "a");
    EXPECT_EQ(Names(list), "b");
    ItemList empty = Multiset();
    // An empty list has no index to fall back on, so Take fails here. Get never adjusts its index:
    // with one element left, 1 and -1 both fail.
    EXPECT_TRUE(Holds(FailureText([&] { empty->Take(0); }), "Out of range"));
    EXPECT_TRUE(Holds(FailureText([&] { list->Get(1); }), "Out of range"));
    EXPECT_TRUE(Holds(FailureText([&] { list->Get(-1); }), "Out of range"));
}

// Random changes and reads, against a plain model of the same order: index
// access and IndexOf must agree with a walk from the first element whatever
// the cursor and the remembered positions went through.
TEST(Multiset, IndexAccessAgreesWithAPlainWalkAfterRandomChanges) {
    // The fixed seed repeats the same operations on every run, so the step number in a failure
    // message can be reproduced.
    std::mt19937 random(4104);
    const char* names[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
    ItemList list = Multiset();
    std::vector<Item> model;  // in list order
    auto addToModel = [&](const Item& item) {
        // upper_bound gives the place behind all equal names, which is the arrival order the list
        // promises.
        auto at = std::upper_bound(model.begin(), model.end(), item, [](const Item& x, const Item& y) {
            return x->GetName() < y->GetName();
        });
        model.insert(at, item);
    };
    for (int step = 0; step < 10000; ++step) {
        const int count = static_cast<int>(model.size());
        const int choice = static_cast<int>(random() % 6);
        // Adding when the model is empty also keeps the later branches from computing a remainder
        // by zero.
        if (choice <= 1 || count == 0) {
            const Item item = New(names[random() % 8]);
            list->Add(item);
            addToModel(item);
        } else if (choice == 2) {
            const int index = static_cast<int>(random() % count);
            // Eight names over many elements make namesakes common, so this removal has to hit the
            // very handle and not the first of its name.
            list->Remove(model[static_cast<size_t>(index)]);
            model.erase(model.begin() + index);
        } else if (choice == 3) {
            const int index = static_cast<int>(random() % count);
            list->RemoveAt(index);
            model.erase(model.begin() + index);
        } else if (choice == 4) {
            const int index = static_cast<int>(random() % count);
            const Item item = New(names[random() % 8]);
            // Modelled as an erase followed by a sorted insert, since the new item may land far
            // from index.
            list->Set(index, item);
            model.erase(model.begin() + index);
            addToModel(item);
        } else {
            const int index = static_cast<int>(random() % count);
            ASSERT_TRUE(list->Get(index) == model[static_cast<size_t>(index)]) << "step " << step;
            const int probe = static_cast<int>(random() % count);
            ASSERT_EQ(list->IndexOf(model[static_cast<size_t>(probe)]), probe) << "step " << step;
        }
        ASSERT_EQ(list->Count(), static_cast<int>(model.size()));
    }
    for (int i = 0; i < static_cast<int>(model.size()); ++i) {
        ASSERT_TRUE(list->Get(i) == model[static_cast<size_t>(i)]);
        ASSERT_EQ(list->IndexOf(model[static_cast<size_t>(i)]), i);
    }
    // Going backward, each wanted element lies before the one found last, the opposite of the loop
    // above.
    for (int i = static_cast<int>(model.size()) - 1; i >= 0; --i) ASSERT_EQ(list->IndexOf(model[static_cast<size_t>(i)]), i);
}
