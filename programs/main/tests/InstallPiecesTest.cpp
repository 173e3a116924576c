// The pieces of the installer's steps that decide what is changed: the node
// taken out of the offered sources, and the folder an uninstall takes away.
#include "OfferedSources.h"
#include "UserDataRoot.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;
using MainProgram::FindUserDataRoot;
using MainProgram::UserDataRoot;
using MainProgram::WithoutElement;

struct ElementCase {
    const char* name;
    const char* xml;
    const char* expected;
};

// GoogleTest finds this by argument type and prints the case's name in a failure instead of the
// struct's raw bytes.
void PrintTo(const ElementCase& c, std::ostream* out) { *out << c.name; }

class WithoutAgents : public ::testing::TestWithParam<ElementCase> {};

TEST_P(WithoutAgents, TakesOutTheWholeElementAndItsLines) {
    EXPECT_EQ(WithoutElement(GetParam().xml, "<node name=\"Agents\""), GetParam().expected);
}

// In NestedNodes the cut must keep count of inner nodes: the first </node> closes Box, not Agents,
// and After stays. An element on lines of its own goes with its indentation and line break, while
// SelfClosing loses just the tag. Text without the element, or with one that is never closed,
// comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Trees, WithoutAgents,
    ::testing::Values(
        ElementCase{"EmptyElement", "<r>\r\n  <node name=\"Agents\" sort=\"3\">\r\n  </node>\r\n</r>\r\n",
                    "<r>\r\n</r>\r\n"},
        ElementCase{"NestedNodes",
                    "<r>\n <node name=\"Agents\">\n  <node name=\"Mail\"/>\n  <node name=\"Box\">\n   <node/>\n  </node>\n"
                    " </node>\n <node name=\"After\"/>\n</r>\n",
                    "<r>\n <node name=\"After\"/>\n</r>\n"},
        ElementCase{"SelfClosing", "<r><node name=\"Agents\"/><node name=\"After\"/></r>",
                    "<r><node name=\"After\"/></r>"},
        ElementCase{"Missing", "<r>\n  <node name=\"Computer\"/>\n</r>\n", "<r>\n  <node name=\"Computer\"/>\n</r>\n"},
        ElementCase{"NotClosed", "<r>\n  <node name=\"Agents\">\n", "<r>\n  <node name=\"Agents\">\n"}),
    [](const ::testing::TestParamInfo<ElementCase>& info) { return std::string(info.param.name); });

// Folders as the data folder may lie; the uninstall's folders for each.
class UserDataRootTest : public ::testing::Test {
protected:
    UserDataRoot Root(const std::string& data) { return FindUserDataRoot(folder / data); }
    std::string Made(const std::string& path) {
        fs::create_directories(folder / path);
        // canonical needs an existing path, hence the folder is made first. It also resolves links
        // in the temporary folder's own path, so that the string can equal a resolved answer.
        return fs::canonical(folder / path).string();
    }
    CoreTest::TempFolder folder;
};

TEST_F(UserDataRootTest, IsTheProductsFolderInTheMakersOnlyWhenTheMakersHoldsTheDataFolder) {
    const std::string maker = Made("a/Morvane");
    const std::string product = Made("a/Morvane/Cairnstow");
    Made("a/Morvane/Cairnstow/2");
    // From a/Morvane/Cairnstow/2, one level up is the product's folder and two levels up the
    // maker's; a trailing slash must not shift that count.
    for (const char* data : {"a/Morvane/Cairnstow/2", "a/Morvane/Cairnstow/2/"}) {
        EXPECT_EQ(Root(data).product, product) << data;
        EXPECT_EQ(Root(data).maker, maker) << data;
    }
    // Asked before Made creates the folder below, since the same path gives an answer once it
    // exists.
    EXPECT_EQ(Root("b/Other/Cairnstow/2").product, "") << "no data folder, nothing to delete";
    const std::string other = Made("b/Other/Cairnstow/2");
    // Two levels up is Other, not Morvane, so the data folder itself is the answer and no maker is
    // named.
    EXPECT_EQ(Root("b/Other/Cairnstow/2").product, other);
    EXPECT_EQ(Root("b/Other/Cairnstow/2").maker, "");
    const std::string shallow = Made("c/Morvane/2");
    Made("Morvane");
    EXPECT_EQ(Root("c/Morvane/2").product, shallow) << "the Morvane three levels up does not hold it";
    EXPECT_EQ(Root("c/Morvane/2").maker, "");
}

TEST_F(UserDataRootTest, ResolvesLinksBeforeItDecides) {
    const std::string maker = Made("real/Morvane");
    const std::string product = Made("real/Morvane/Cairnstow");
    Made("real/Morvane/Cairnstow/2");
    fs::create_directory_symlink(folder / "real/Morvane/Cairnstow/2", folder / "data-link");
    EXPECT_EQ(Root("data-link").product, product);
    EXPECT_EQ(Root("data-link").maker, maker);
    fs::create_directories(folder / "elsewhere/Cairnstow");
    // The path as written has no Morvane two levels up; the link's target has, and the answer
    // follows the target.
    fs::create_directory_symlink(folder / "real/Morvane/Cairnstow/2", folder / "elsewhere/Cairnstow/2");
    EXPECT_EQ(Root("elsewhere/Cairnstow/2").product, product) << "the data folder as it really is";
}

}  // namespace
