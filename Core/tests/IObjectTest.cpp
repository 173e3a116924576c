/*
 * Checks the base class that gives an object its id, its name and its row in the object table.
 * Construction registers the object with a count of one, and a handle then takes that count over.
 * Several tests compare the number of rows before and after, because a row must go however its
 * object ends: through its last handle, by leaving a scope or by a constructor that throws.
 */
#include "Object/IObject.h"

#include "Object/MReference.h"
#include "ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Core;
using CoreTest::Counted;
using CoreTest::FailureText;
using CoreTest::IsChain;
using CoreTest::Table;

namespace {

// Registers, then fails in its own constructor.
class FailsAfterRegistration : public IObject {
public:
    // The base constructor has finished by now, so the id is already valid. It is kept in a static
    // because the object itself does not survive the throw.
    FailsAfterRegistration() {
        lastId = GetReference();
        throw std::runtime_error("derived constructor failed");
    }
    static inline OID lastId;
};

// Reaches IObject along two plain paths: the second registration fails.
class PathA : public IObject {};
class PathB : public IObject {};
class TwoPaths : public PathA, public PathB {};

}  // namespace

TEST(IObject, ANewObjectIsNamedRegisteredAndCountedOnce) {
    // Held by a plain pointer at first, so that the count from construction can be read before any
    // handle exists.
    auto* object = new Counted;
    EXPECT_EQ(object->GetName(), MString("UnnamedObject"));
    EXPECT_TRUE(object->GetReference().IsValid());
    EXPECT_EQ(object->GetId32(), object->GetReference().value);
    EXPECT_EQ(Table().GetRefCount(object->GetReference()), 1);
    EXPECT_EQ(Table().GetObject(object->GetReference()), object);
    // Takes over the count of one, so the object is released at the end of the test.
    MReference<IObject> owner(object);
}

TEST(IObject, AFixedNameRefusesChangesUntilItIsFreed) {
    MReference<Counted> object(new Counted("first"));
    object->NameIsIndex();
    const std::string text = FailureText([&] { object->SetName("second"); });
    EXPECT_EQ(text, "64826576,Name is index, ");
    EXPECT_EQ(object->GetName(), MString("first"));
    object->NameIsNotIndex();
    object->SetName("second");
    EXPECT_EQ(object->GetName(), MString("second"));
}

// The base class accepts SetValue without complaint and keeps nothing.
TEST(IObject, ValuesAreEmptyUnlessAClassExposesThem) {
    MReference<Counted> object(new Counted);
    object->SetValue("key", "value");
    EXPECT_EQ(object->GetValue("key"), MString(""));
}

TEST(IObject, IdentityIsTheIdAndOrderIsTheName) {
    MReference<Counted> a(new Counted("same"));
    MReference<Counted> b(new Counted("same"));
    MReference<Counted> c(new Counted("tail"));
    EXPECT_FALSE(*a == *b);
    const IObject copy(*a);  // carries the id, is not registered
    EXPECT_TRUE(*a == copy);
    // Two objects of one name are neither less nor greater than each other, yet not equal. Do not
    // take a missing order for identity.
    EXPECT_FALSE(*a < *b);
    EXPECT_FALSE(*a > *b);
    EXPECT_TRUE(*a < *c);
    EXPECT_TRUE(*c > *a);
    // Neither the handle nor the copy has added to the count.
    EXPECT_EQ(Table().GetRefCount(a.GetReference()), 1);
}

TEST(IObject, InitReferenceRefusesANullPointer) {
    EXPECT_PRED2(IsChain, FailureText([] { InitReference(nullptr); }), CoreTest::WithSystemText("97804854,13076961,Only IObject types allowed"));
}

TEST(IObject, LogDiscardsItsText) { EXPECT_NO_THROW(LOG("Loading reference handler")); }

// An object that is destroyed other than by the table gives its row back.
TEST(IObject, ObjectsNotDestroyedByTheTableLeaveNoRow) {
    const int before = Table().ObjectCount();
    // When a derived constructor throws, the language still runs the destructor of the finished
    // base, and that is where the row is given back. The original exception arrives unchanged.
    EXPECT_THROW(new FailsAfterRegistration, std::runtime_error);
    EXPECT_EQ(Table().ObjectCount(), before);
    const std::string id = std::to_string(FailsAfterRegistration::lastId.value);
    EXPECT_PRED2(IsChain, FailureText([] { Table().GetObject(FailsAfterRegistration::lastId); }),
                 CoreTest::WithSystemText("27804428,40366377,55684370,Can't locate OID: " + id));

    OID stackId;
    {
        Counted onTheStack;
        stackId = onTheStack.GetReference();
        EXPECT_EQ(Table().ObjectCount(), before + 1);
    }
    EXPECT_EQ(Table().ObjectCount(), before);
    EXPECT_THROW(Table().Locate(stackId), Exception);
}

// The IObject base inside PathA registers first, then the one inside PathB raises. Unwinding
// destroys the first base, which removes its row, so the number of rows is as before.
TEST(IObject, ReachingIObjectTwiceFailsInTheTableAndLeavesNoRow) {
    const int before = Table().ObjectCount();
    const std::string text = FailureText([] { new TwoPaths; });
    EXPECT_PRED2(IsChain, text, CoreTest::WithSystemText("18086862,97804854,26708773,56599043,Object already exists"));
    EXPECT_EQ(Table().ObjectCount(), before);
}
