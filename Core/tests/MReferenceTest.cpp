/*
 * Checks the counting handle: how copying, converting, assigning and moving change an object's
 * reference count, and what is raised when a handle is empty or of the wrong type. Counts are read
 * from the shared table, and destructions from a static counter compared with its earlier value.
 * Further tests cover casts between interfaces, comparison, list indexing and a destructor that
 * fails.
 */
#include "Object/MReference.h"

#include "Container/IList.h"
#include "Container/MListImplVector.h"
#include "ObjectTestSupport.h"
#include "TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Core;
using CoreTest::Counted;
using CoreTest::FailureText;
using CoreTest::IsChain;
using CoreTest::WithSystemText;
using CoreTest::Table;

namespace {

// The handle is taken by reference, so measuring does not add a count of its own.
template <class T>
int Count(const MReference<T>& handle) {
    return Table().GetRefCount(handle.GetReference());
}

}  // namespace

TEST(MReference, AnEmptyHandleRaisesNullReference) {
    MReference<Counted> empty;
    EXPECT_FALSE(empty.IsValid());
    // Using an empty handle through the arrow and through GetObject gives different leading codes.
    // A null pointer is refused already when the handle is constructed.
    EXPECT_PRED2(IsChain, FailureText([&] { empty->GetName(); }), WithSystemText("41917551,47890663,Null reference"));
    EXPECT_PRED2(IsChain, FailureText([&] { empty.GetObject(); }), WithSystemText("93454690,32632338,Null reference"));
    EXPECT_PRED2(IsChain, FailureText([] { MReference<Counted> wrapped(static_cast<Counted*>(nullptr)); }),
                 WithSystemText("33857237,28913093,NULL object ptr"));
}

TEST(MReference, HandlesCountReferencesAndTheLastOneReleases) {
    const int destroyed = Counted::destroyed;
    auto* object = new Counted;
    OID id = object->GetReference();
    {
        MReference<Counted> first(object);
        EXPECT_EQ(Count(first), 1);
        {
            MReference<Counted> copy(first);
            EXPECT_EQ(Count(first), 2);
            // A handle made from an id adds a reference just as a copy does, and so does the
            // conversion below: 2, 3, then 4. Leaving the block takes all three back.
            MReference<IObject> fromId(id);
            EXPECT_EQ(Count(first), 3);
            MReference<IObject> converted = copy;
            EXPECT_EQ(Count(first), 4);
        }
        EXPECT_EQ(Count(first), 1);
        // The only reference must survive self-assignment; dropping the old one before taking the
        // new one would destroy the object here.
        first = first;
        EXPECT_EQ(Count(first), 1);
        EXPECT_EQ(Counted::destroyed, destroyed);
    }
    EXPECT_EQ(Counted::destroyed, destroyed + 1);
    EXPECT_THROW(Table().Locate(id), Exception);
}

TEST(MReference, AssignmentMovesTheReferenceFromOneObjectToAnother) {
    const int destroyed = Counted::destroyed;
    MReference<Counted> a(new Counted("a"));
    MReference<Counted> b(new Counted("b"));
    // The object named "a" had no other handle, so it is destroyed by this assignment, while "b"
    // now has two.
    a = b;
    EXPECT_EQ(Counted::destroyed, destroyed + 1);
    EXPECT_EQ(a->GetName(), MString("b"));
    EXPECT_EQ(Count(b), 2);
}

TEST(MReference, MovingHandsTheReferenceOverWithoutCounting) {
    const int destroyed = Counted::destroyed;
    MReference<Counted> a(new Counted("a"));
    // The count stays at 1 because the source is emptied instead of both handles holding the
    // object.
    MReference<Counted> moved(std::move(a));
    EXPECT_FALSE(a.IsValid());
    EXPECT_EQ(Count(moved), 1);
    MReference<Counted> b(new Counted("b"));
    // The target's former object is destroyed, and the source is left empty.
    b = std::move(moved);
    EXPECT_EQ(Counted::destroyed, destroyed + 1);
    EXPECT_FALSE(moved.IsValid());
    EXPECT_EQ(b->GetName(), MString("a"));
    EXPECT_EQ(Count(b), 1);
    // A move onto itself must not empty the handle or release its object.
    b = std::move(b);
    EXPECT_EQ(Count(b), 1);
}

TEST(MReference, AHandleOfTheWrongTypeIsValidButRaisesBadType) {
    MReference<Counted> object(new Counted);
    // Building a handle from an id does not check the type. The mismatch appears only when the
    // arrow is used; GetObject still returns the object, as it needs no cast.
    MReference<IConstList<MString>> list(object.GetReference());
    EXPECT_TRUE(list.IsValid());
    EXPECT_PRED2(IsChain, FailureText([&] { list->Count(); }),
                 WithSystemText("41917551,97026219,Bad type, Core::IConstList<Core::MString>"));
    EXPECT_EQ(list.GetObject(), object.GetObject());
}

namespace {

// Two interfaces that objects implement alone or together, so that the part
// of each type lies at a different place within objects of different kinds.
class IFirst : public virtual IObject {
public:
    virtual int First() = 0;
};
class ISecond : public virtual IObject {
public:
    virtual int Second() = 0;
};
class OnlySecond : public ISecond {
public:
    int Second() override { return 2; }
};
// Virtual inheritance gives this class a single IObject shared by both interfaces. Second returns
// the negated value, so a call that reached the wrong interface would show in the result.
class Both : public IFirst, public ISecond {
public:
    explicit Both(int value) : value_(value) {}
    int First() override { return value_; }
    int Second() override { return -value_; }

private:
    int value_;
};

}  // namespace

// What a thread remembers of a cast is kept per kind of object: objects of
// other kinds, met in turn, are cast as the run-time check casts them.
TEST(MReference, HandlesOfObjectsOfEveryKindReachTheirOwnPartOfTheType) {
    // The first two are of the same kind but hold different values, so remembering an object's
    // address instead of where the part lies would be noticed. The last implements neither
    // interface.
    MReference<IObject> both(new Both(7));
    MReference<IObject> otherBoth(new Both(9));
    MReference<IObject> onlySecond(new OnlySecond);
    MReference<IObject> counted(new Counted);
    // The first round meets each kind anew; later rounds repeat the casts after other kinds have
    // come in between.
    for (int round = 0; round < 3; ++round) {
        for (const MReference<IObject>& object : {both, otherBoth, onlySecond, counted}) {
            MReference<ISecond> second(object.GetReference());
            IObject* raw = object.GetObject();
            if (dynamic_cast<ISecond*>(raw) == nullptr) {
                EXPECT_THAT(FailureText([&] { second->Second(); }),
                            testing::AllOf(testing::HasSubstr("Bad type, "), testing::HasSubstr("ISecond")));
            } else {
                // The address must match the run-time cast exactly, since the interface part need
                // not lie where the IObject part does.
                EXPECT_EQ(second.operator->(), dynamic_cast<ISecond*>(raw));
                EXPECT_EQ(second->Second(), dynamic_cast<ISecond*>(raw)->Second());
            }
            MReference<IFirst> first(object.GetReference());
            if (dynamic_cast<IFirst*>(raw) == nullptr)
                EXPECT_THAT(FailureText([&] { first->First(); }), testing::HasSubstr("Bad type"));
            else
                EXPECT_EQ(first.operator->(), dynamic_cast<IFirst*>(raw));
        }
    }
    EXPECT_EQ(MReference<IFirst>(otherBoth.GetReference())->First(), 9);
    EXPECT_EQ(MReference<ISecond>(both.GetReference())->Second(), -7);
}

TEST(MReference, EqualityIsTheSameObjectAndOrderIsTheName) {
    MReference<Counted> a(new Counted("a"));
    MReference<Counted> alsoA = a;
    // Same name as the first but another object: the two are not equal, yet neither is less than
    // the other. Code that sorts by this order must not take such a tie for identity.
    MReference<Counted> b(new Counted("a"));
    MReference<Counted> c(new Counted("c"));
    MReference<Counted> empty, otherEmpty;
    EXPECT_TRUE(a == alsoA);
    EXPECT_FALSE(a != alsoA);
    EXPECT_FALSE(a == b);
    // Two empty handles are not equal either, so emptiness has to be tested with IsValid.
    EXPECT_FALSE(empty == otherEmpty);
    EXPECT_FALSE(empty == a);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(a < c);
    // Ordering reads both names, so unlike equality it raises when a handle is empty.
    EXPECT_PRED2(IsChain, FailureText([&] { (void)(a < empty); }), WithSystemText("93454690,32632338,Null reference"));
}

TEST(MReference, IndexingAListReadsTheElementWhenItIsUsed) {
    MReference<IList<MString>> strings(new MListImplVector<MString>);
    strings->Add("first");
    const MString read = strings[0];
    EXPECT_EQ(read, MString("first"));
    EXPECT_PRED2(IsChain, FailureText([&] { MString missing = strings[3]; }),
                 WithSystemText("33310616,39751526,84856738,Out of range"));

    MReference<IList<MReference<Counted>>> handles(new MListImplVector<MReference<Counted>>);
    MReference<Counted> object(new Counted("element"));
    handles->Add(object);
    const MReference<Counted> element = handles[0];
    EXPECT_TRUE(element == object);
    // The three references are the local handle, the one stored in the list and the one read back
    // out.
    EXPECT_EQ(Count(object), 3);

    MReference<IList<MString>> noList;
    // Indexing adds its own code in front of the arrow's failure, so an empty list handle can be
    // told from an index out of range.
    EXPECT_PRED2(IsChain, FailureText([&] { MString none = noList[0]; }),
                 WithSystemText("33310616,41917551,47890663,Null reference"));
}

TEST(MReference, ElementNamesNeedAnObject) {
    EXPECT_EQ(GetElementName(MReference<Counted>(new Counted("named"))), MString("named"));
    const std::string text = FailureText([] { GetElementName(MReference<Counted>()); });
    // The whole text is compared: this failure carries neither a location nor the system's text.
    EXPECT_EQ(text, "53319282,Null object");
}

// A handle that outlived its object fails to drop its reference: the
// destructor logs the failure with the handle's type and goes on.
TEST(MReference, ADestructorThatFailsLogsAndDoesNotRaise) {
    CoreTest::TempFolder folder;
    SetLogDir(folder.Path().c_str());
    auto* object = new Counted;
    const OID id = object->GetReference();
    {
        MReference<IObject> handle(object);
        // Takes the object's only reference behind the handle's back, so the handle's destructor
        // at the end of the block finds a free row.
        Table().DecRef(id);  // the object is gone; the handle is not
    }
    SetLogDir("");
    const std::string log = CoreTest::ReadFile(folder / "errors.log");
    // The destructor's own code stands in front of the chain that DecRef raised.
    EXPECT_NE(log.find("37651742,41008887,40366377,55684370,Can't locate OID: " + std::to_string(id.value) + ", [MTID:"),
              std::string::npos)
        << log;
    // The logged type is the one the handle was declared with, not the Counted object's class,
    // which is no longer there to ask.
    EXPECT_NE(log.find("] Core::IObject   \r\n"), std::string::npos) << log;
}
