/*
 * Checks the factory template that plug-ins export: the names it reports, that each Create builds
 * a separate object, and how a failing constructor is reported. The factories are used through
 * IPlugin, so objects come back as untyped pointers that each test casts to the interface named in
 * the template arguments.
 */
#include "Plugin/MPlugin.h"

#include "ObjectTestSupport.h"
#include "Object/MReference.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Core;
using CoreTest::FailureText;

namespace CoreTest {

class IShape : public IObject {
public:
    virtual int Corners() = 0;
};

class Square : public IShape {
public:
    int Corners() override { return 4; }
};

// An implementation whose constructor fails with the framework's exception,
// or with a foreign one.
template <bool Foreign>
class Broken : public IShape {
public:
    // Both branches throw before construction completes, so no object is left behind and Corners
    // is not reached.
    Broken() {
        if (Foreign) throw std::runtime_error("foreign");
        Raise(83733648, "cannot build");
    }
    int Corners() override { return 0; }
};

}  // namespace CoreTest

// A form is no IObject: the factory hands it out as a pointer to its own base.
namespace Forms {
class TForm {
public:
    virtual ~TForm() = default;
};
}  // namespace Forms

namespace CoreTest {
class JobsPage : public Forms::TForm {};
}  // namespace CoreTest

namespace {

// Passed as a template argument, it reappears as the first code of each failure text below.
constexpr int kCode = 26967938;

template <class I, class Impl>
MReference<IPlugin> Factory(const char* name = "") {
    return MReference<IPlugin>(new MPlugin<I, Impl, kCode>(name));
}

}  // namespace

TEST(MPlugin, IsNamedAsGivenOrAfterItsImplementationAndNamesBothTypes) {
    MReference<IPlugin> named = Factory<CoreTest::IShape, CoreTest::Square>("shapes");
    EXPECT_EQ(named->GetName(), MString("shapes"));
    EXPECT_EQ(named->GetInterfaceName(), MString("CoreTest::IShape"));
    EXPECT_EQ(named->GetImplementationName(), MString("CoreTest::Square"));
    MReference<IPlugin> unnamed = Factory<CoreTest::IShape, CoreTest::Square>();
    EXPECT_EQ(unnamed->GetName(), MString("CoreTest::Square"));

    MReference<IPlugin> pages = Factory<Forms::TForm, CoreTest::JobsPage>("Jobs");
    EXPECT_EQ(pages->GetInterfaceName(), MString("Forms::TForm"));
    EXPECT_EQ(pages->GetImplementationName(), MString("CoreTest::JobsPage"));
    // A form has no reference count, so no handle can own it and the caller deletes it. The cast
    // must name TForm exactly, the type the pointer was made as.
    delete static_cast<Forms::TForm*>(pages->Create());
}

TEST(MPlugin, EachCreateMakesANewObject) {
    MReference<IPlugin> factory = Factory<CoreTest::IShape, CoreTest::Square>();
    MReference<CoreTest::IShape> first(static_cast<CoreTest::IShape*>(factory->Create()));
    MReference<CoreTest::IShape> second(static_cast<CoreTest::IShape*>(factory->Create()));
    EXPECT_NE(first, second);
    EXPECT_EQ(first->Corners(), 4);
    EXPECT_EQ(second->Corners(), 4);
}

TEST(MPlugin, CreateReportsAFailureUnderTheLibrarysCode) {
    CoreTest::TempFolder folder;
    // Set before the failures, because the foreign one is looked up in errors.log afterwards.
    SetLogDir(folder.Path().c_str());
    const std::string suffix = CoreTest::LocSuffix();
    using Framework = CoreTest::Broken<false>;
    using Foreign = CoreTest::Broken<true>;
    // The framework's exception keeps its code and message behind the factory's code. A foreign
    // one is reduced to "Unknown Error", and its own text "foreign" is lost.
    EXPECT_EQ(FailureText([] { Factory<CoreTest::IShape, Framework>()->Create(); }),
              "26967938,83733648,cannot build" + suffix);
    EXPECT_EQ(FailureText([] { Factory<CoreTest::IShape, Foreign>()->Create(); }), "26967938,Unknown Error" + suffix);
    EXPECT_NE(CoreTest::ReadFile(folder / "errors.log").find("26967938,Unknown Error"), std::string::npos);
    SetLogDir("");
}
