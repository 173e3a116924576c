// One link file system in the test's own process, over the shipped
// catalogue: the path forms it takes and gives back, and what Exists and
// OpenStream answer inside a link folder.
#include "MFileSystemLink.h"
#include "SharedCatalogue.h"

#include "FailureText.h"
#include "IsolatedRegistry.h"
#include "TempFolder.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>

namespace {

using Core::MPathString;
using Core::MString;
using testing::HasSubstr;

class LinkFileSystem : public testing::Test {
protected:
    void SetUp() override {
        CoreTest::IsolateProcessRegistryInTemp();
        docs = std::string(std::getenv("HOME")) + "/Documents";
        std::filesystem::create_directories(docs);
        CoreTest::WriteFile(docs + "/a.txt", "alpha");
        // What the system account takes in place of evaluating the link; an
        // ordinary user's evaluation gives the same folder.
        std::lock_guard lock(SharedCatalogue::Lock());
        SharedCatalogue::Catalogue();
        SharedCatalogue::Cache().Set("/root/Personal/Documents", "file://" + docs);
    }

    std::string Listed(MFileSystemLink& link) {
        std::string names;
        for (bool more = link.First(); more; more = link.Next()) names += std::string(link.GetName().view()) + ";";
        return names;
    }

    std::string docs;
};

TEST_F(LinkFileSystem, PathFormsOfTheTopLevelAndOfFolders) {
    MFileSystemLink link;
    for (const char* top : {"", "Shortcuts/", "Shortcuts", "root"}) {
        link.Open(MPathString(top), MString(""));
        EXPECT_EQ(Listed(link), "Personal;Mail;Settings;") << top;
        EXPECT_EQ(link.GetPath(), MString("root")) << top;
    }
    link.Open(MPathString("Shortcuts/Mail"), MString(""));
    EXPECT_EQ(link.GetPath(), MString("Shortcuts/Mail"));
    EXPECT_EQ(link.GetAttrib(), MString("d"));
    // Found by the catalogue in any case, but no folder of it by name: a
    // folder without a URL lists nothing.
    link.Open(MPathString("Shortcuts/mail"), MString(""));
    EXPECT_EQ(Listed(link), "");
}

TEST_F(LinkFileSystem, ExistsAndStreamsInsideALinkFolder) {
    MFileSystemLink link;
    link.Open(MPathString("Shortcuts/Personal/Documents"), MString(""));
    EXPECT_TRUE(link.Exists(MPathString("a.txt")));
    EXPECT_FALSE(link.Exists(MPathString("b.txt")));
    ASSERT_TRUE(link.First());
    EXPECT_EQ(link.GetName(), MString("a.txt"));
    Core::MReference<Core::IByteStream> in = link.OpenStream(MPathString("a.txt"), MString("r"));
    char text[8] = {};
    EXPECT_EQ(in->Read(text, sizeof text), 5);
    EXPECT_EQ(std::string(text), "alpha");
    EXPECT_THAT(CoreTest::FailureText([&] { link.OpenStream(MPathString("other.txt"), MString("r")); }),
                HasSubstr("No such entry in the link: other.txt"));
    EXPECT_THAT(CoreTest::FailureText([&] { link.Delete(MPathString("a.txt")); }), HasSubstr("Not implemented"));
    EXPECT_TRUE(std::filesystem::exists(docs + "/a.txt"));
}

}  // namespace
