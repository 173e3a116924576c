// The operations that MListImplDefault writes on top of the storage, over
// both implementations.
#include "ListTestKinds.h"

#include <gtest/gtest.h>

using namespace Core;
using namespace CoreTest;

// Holds no state; it exists so that each test below runs once for the vector and once for the
// linked list.
template <class Kind>
class DefaultList : public ::testing::Test {};
using Kinds = ::testing::Types<VectorKind, LinkedKind>;
TYPED_TEST_SUITE(DefaultList, Kinds);

// Handles match by object, not by name: another object named "a" is not found although one of that
// name is in the list. Strings match by their text, and case counts.
TYPED_TEST(DefaultList, LookupByItemGivesTheListsOwnElementOrRaises) {
    const Handle object = Named("a");
    HandleList handles = Handles<TypeParam>({Named("x"), object});
    EXPECT_TRUE(handles->Get(object) == object);
    EXPECT_PRED2(IsChain, FailureText([&] { handles->Get(Named("a")); }), WithSystemText("26572381,26212596,Item not found"));

    StringList strings = Strings<TypeParam>({"x", "a"});
    EXPECT_EQ(strings->Get(MString("a")), MString("a"));
    EXPECT_TRUE(strings->Contains(MString("a")));
    // For strings the lookup by name is the lookup by item.
    EXPECT_PRED2(IsChain, FailureText([&] { strings->Get(MString("A")); }), WithSystemText("26572381,26212596,Item not found"));
}

TYPED_TEST(DefaultList, LookupByNameIsExactAndAnswersAnEmptyHandleWhenMissing) {
    const Handle second = Named("Name");
    HandleList handles = Handles<TypeParam>({Named("other"), second, Named("Name")});
    // Two elements carry this name; the first one is the answer.
    EXPECT_TRUE(handles->Get(MString("Name")) == second);
    EXPECT_TRUE(handles->Contains(MString("Name")));
    // A missing name answers an empty handle, where a missing item raises.
    EXPECT_FALSE(handles->Get(MString("name")).IsValid());
    EXPECT_FALSE(handles->Contains(MString("missing")));

    HandleList withNull = Handles<TypeParam>({Handle(), Named("Name")});
    // The search reads the name of each element in turn, so the empty handle in front raises
    // before the match behind it is reached.
    EXPECT_PRED2(IsChain, FailureText([&] { withNull->Get(MString("Name")); }), "52861317,53319282,Null object");
}

// Since an empty handle does not even equal another empty one, a list that holds one is not equal
// to itself.
TYPED_TEST(DefaultList, AnEmptyHandleElementEqualsNothing) {
    HandleList withNull = Handles<TypeParam>({Named("a"), Handle()});
    EXPECT_EQ(withNull->IndexOf(Handle()), -1);
    EXPECT_FALSE(withNull->Contains(Handle()));
    EXPECT_FALSE(withNull->Equals(withNull));
}

// Either implementation can be compared with the other. Order and length both count, and two empty
// lists are equal.
TYPED_TEST(DefaultList, EqualsComparesPositionByPositionAcrossImplementations) {
    StringList ab = Strings<TypeParam>({"a", "b"});
    EXPECT_TRUE(ab->Equals(Strings<VectorKind>({"a", "b"})));
    EXPECT_TRUE(ab->Equals(Strings<LinkedKind>({"a", "b"})));
    EXPECT_FALSE(ab->Equals(Strings<TypeParam>({"b", "a"})));
    EXPECT_FALSE(ab->Equals(Strings<TypeParam>({"a"})));
    EXPECT_TRUE(Strings<TypeParam>({})->Equals(Strings<VectorKind>({})));
    EXPECT_PRED2(IsChain, FailureText([&] { ab->Equals(MReference<IConstList<MString>>()); }),
                 WithSystemText("28030012,95962042,Null source"));
}

// A missing item raises and changes nothing. Otherwise only one occurrence is replaced: "a,b,a"
// becomes "z,b,a", with the last "a" kept.
TYPED_TEST(DefaultList, ReplaceChangesTheOccurrenceThatIndexOfFinds) {
    StringList list = Strings<TypeParam>({"a", "b", "a"});
    EXPECT_PRED2(IsChain, FailureText([&] { list->Replace("x", "y"); }), WithSystemText("27309465,20326379,Item not found"));
    EXPECT_EQ(list->Count(), 3);
    list->Replace("a", "z");
    EXPECT_EQ(Join(list), "z,b,a");
}

TYPED_TEST(DefaultList, AddAllReplacesTheContents) {
    StringList list = Strings<TypeParam>({"a", "b"});
    list->AddAll(Strings<VectorKind>({"c", "d"}));
    EXPECT_EQ(Join(list), "c,d");
    list->AddAll(Strings<LinkedKind>({"e"}));
    EXPECT_EQ(Join(list), "e");
    // The null source is refused before the old contents are cleared, so "e" is still there
    // afterwards.
    EXPECT_PRED2(IsChain, FailureText([&] { list->AddAll(StringList()); }), WithSystemText("32255907,87282568,Null source"));
    EXPECT_EQ(Join(list), "e");
}

// Clearing first would lose every element of the list's own copy.
TYPED_TEST(DefaultList, AddAllFromTheListItselfKeepsIt) {
    StringList list = Strings<TypeParam>({"a", "b"});
    list->AddAll(list);
    EXPECT_EQ(Join(list), "a,b");
}
