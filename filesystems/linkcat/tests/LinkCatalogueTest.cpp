// The catalogue object: loading from a file and a stream, positions by path
// (found ignoring ASCII case, the deepest matching entry for a longer path),
// the walk, the values; its error log lines; its dumps on standard error.
#include "LinkcatTestSupport.h"
#include "LinuxLocations.h"
#include "MLinkCatalogue.h"

#include "ScopedRegistryValue.h"

#include "IO/IFileSystemHandler.h"
#include "IO/MURLString.h"

#include <gmock/gmock.h>

#include <regex>

namespace {

using Core::MPathString;
using Core::MString;
using testing::HasSubstr;

constexpr char kCatalogue[] =
    "<dir><name>Root</name><id>root</id>"
    "<dir><name>Docs</name><id>docs</id><desc>documents</desc><ICON>doc.png</ICON>"
    "<link><name>Ünï</name><id>u</id><url>file:///u</url></link></dir>"
    "<link><name>Last</name><id>last</id><url>file:///tmp</url></link></dir>";

class LinkCatalogueTest : public LinkcatTest::CatalogueTest {
protected:
    // The body runs after the members, so the catalogue is already made when the file is written;
    // that is early enough, as the file is read only in OpenCatalog().
    LinkCatalogueTest() { CoreTest::WriteFile(file, kCatalogue); }
    std::string file = logs / "catalogue.xml";
    // Read as each catalogue is made: set before the one below.
    CoreTest::ScopedRegistryValue logFolder{"config/log_dir", logs.Path().c_str()};
    // With this setting empty the dumps go to standard error, where the dump test captures them.
    CoreTest::ScopedRegistryValue dumpsToStandardError{"config/link/log_file", ""};
    // Declared last, so it is made after both settings are in place and destroyed before they end.
    MLinkCatalogue catalogue;
};

// The path to open, the code Open() must answer and the path of the entry it must then stand on,
// which is empty when it fails.
struct OpenCase {
    const char* name;
    const char* path;
    int result;
    const char* currentPath;
};
void PrintTo(const OpenCase& given, std::ostream* out) { *out << given.name; }

class CatalogueOpen : public LinkCatalogueTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(CatalogueOpen, PositionsOnTheDeepestMatchingEntry) {
    ASSERT_EQ(catalogue.OpenCatalog(MPathString(file.c_str())), 0) << ErrorLog();
    // For a path that goes beyond the catalogue the result is still 0, so the next check is what
    // shows how far the path really matched.
    EXPECT_EQ(catalogue.Open(MPathString(GetParam().path), MString("")), GetParam().result);
    EXPECT_EQ(catalogue.GetCurrentPath(), MString(GetParam().currentPath));
}

// In "üNÏ" only the N is lowered; the bytes of the other two letters differ from those in "Ünï",
// so the search stays at Docs. "Other/Docs" fails at its first level and leaves no position,
// although a Docs exists further down.
INSTANTIATE_TEST_SUITE_P(Paths, CatalogueOpen,
                         testing::Values(OpenCase{"Empty", "", 0, "/Root"},
                                         OpenCase{"AnyAsciiCase", "root/DOCS", 0, "/Root/Docs"},
                                         OpenCase{"BeyondTheCatalogue", "Root/Docs/sub/file", 0, "/Root/Docs"},
                                         OpenCase{"OtherBytesExactly", "root/docs/Ünï", 0, "/Root/Docs/Ünï"},
                                         OpenCase{"OtherBytesOfAnotherCase", "root/docs/üNÏ", 0, "/Root/Docs"},
                                         OpenCase{"FirstLevelUnknown", "Other/Docs", 2, ""}),
                         [](const testing::TestParamInfo<OpenCase>& info) { return info.param.name; });

TEST_F(LinkCatalogueTest, WalksAndAnswersForTheCurrentEntry) {
    ASSERT_EQ(catalogue.OpenCatalog(MPathString(file.c_str())), 0);
    ASSERT_EQ(catalogue.Open(MPathString("root"), MString("d")), 0);
    // The path comes back as it was given to Open(), not as the "/Root" that GetCurrentPath()
    // would build.
    EXPECT_EQ(catalogue.GetPath(), MString("root"));
    EXPECT_EQ(catalogue.ChildCount(), 2);
    // Goes to the first child, Docs; the Next() further down then reaches its sibling Last,
    // passing over the link inside Docs.
    ASSERT_TRUE(catalogue.Enter());
    EXPECT_EQ(catalogue.GetName(), MString("Docs"));
    EXPECT_EQ(catalogue.GetDescription(), MString("documents"));
    EXPECT_EQ(catalogue.GetProperty(MString("Icon")), MString("doc.png"));
    EXPECT_TRUE(catalogue.ExistsProperty(MString("icon")));
    EXPECT_EQ(catalogue.GetValue(MString("ID")), MString("docs"));
    ASSERT_TRUE(catalogue.Next());
    EXPECT_EQ(catalogue.GetURL(), MString("file:///tmp"));
    // Neither of the two possible answers, so the 1 below must have been written by the call.
    int exists = -1;
    EXPECT_EQ(catalogue.GetURL(exists), MString("file:///tmp"));
    EXPECT_EQ(exists, 1);
    // A Next() that fails must leave the position where it was, which the name on the next line
    // shows.
    EXPECT_FALSE(catalogue.Next());
    EXPECT_EQ(catalogue.GetName(), MString("Last"));
    ASSERT_TRUE(catalogue.First());
    EXPECT_EQ(catalogue.GetName(), MString("Docs"));
    ASSERT_TRUE(catalogue.Exit());
    // Root has no parent, so the second Exit() has nowhere to go.
    EXPECT_FALSE(catalogue.Exit());
    // True because its first level matches; the path as a whole names no entry.
    EXPECT_TRUE(catalogue.Exists(MPathString("root/nothing")));
    EXPECT_FALSE(catalogue.Exists(MPathString("nothing")));
    // Ends the position but keeps the tree, so First() fails here for want of a position, not of a
    // catalogue.
    catalogue.Close();
    EXPECT_FALSE(catalogue.First());
    EXPECT_EQ(catalogue.GetName(), MString(""));
    EXPECT_EQ(catalogue.GetPath(), MString(""));
}

// The load fills in the login name because no user was set. The three spellings of the key must
// reach the same value.
TEST_F(LinkCatalogueTest, UserSidDefaultsToTheLoginNameAndCanBeSet) {
    ASSERT_EQ(catalogue.OpenCatalog(MPathString(file.c_str())), 0);
    EXPECT_EQ(catalogue.GetValue(MString("USER SID")), MString(LinuxLocations::LoginName()));
    catalogue.SetValue(MString("User Sid"), MString("other"));
    EXPECT_EQ(catalogue.GetValue(MString("user sid")), MString("other"));
}

TEST_F(LinkCatalogueTest, FailedLoadLeavesNoCatalogue) {
    EXPECT_EQ(catalogue.OpenCatalog(MPathString((logs / "missing.xml").c_str())), -1);
    // The answer is 1, for no tree, and not 2, for a path that was not found.
    EXPECT_EQ(catalogue.Open(MPathString(""), MString("")), 1);
    const Core::MReference<Core::IFileSystem> files =
        Core::GetFileSystemHandler()->GetFileSystem(Core::MURLString(MString(file.c_str())));
    // The folder is never closed, so the parser fails after it has already read the name "x"; the
    // last check shows that nothing of it was kept.
    CoreTest::WriteFile(file, "<dir><name>x</name>");
    EXPECT_EQ(catalogue.OpenCatalog(files->OpenStream(MPathString(file.c_str()), MString("r"))), -5);
    EXPECT_FALSE(catalogue.Exists(MPathString("x")));
}

TEST_F(LinkCatalogueTest, ErrorLogLinesCarryThePrefixInOrderAndAreCut) {
    LogCatalogueError("first %d\n", 1);
    // The text with its line break has 2001 characters and is cut to 1023, so the line break is
    // lost too. That is why the second entry is compared up to the end of the log.
    LogCatalogueError("%s\n", std::string(2000, 'x').c_str());
    const std::string log = ErrorLog();
    // The prefix holds the date, the time with its three-digit milliseconds after a colon, two
    // numbers in brackets and the module name. The process-dependent parts are matched as digits
    // only.
    const std::regex prefix(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3} \(\d+\|\d+\) \| PShortcutIndex\.dll \| )");
    const std::string first = log.substr(0, log.find('\n') + 1);
    EXPECT_TRUE(std::regex_search(first, prefix)) << first;
    EXPECT_TRUE(first.ends_with(" | first 1\n")) << first;
    const std::string second = log.substr(first.size());
    EXPECT_TRUE(std::regex_search(second, prefix)) << second;
    // Looks for "| x", where the prefix ends, and skips the two characters before the first x, so
    // exactly the message is compared.
    EXPECT_EQ(second.substr(second.find("| x") + 2), std::string(1023, 'x'));
}

TEST_F(LinkCatalogueTest, WithoutLogFolderNothingIsLogged) {
    // Overrides the fixture's folder. A second catalogue has to be made after it, because the
    // setting is read only in the constructor.
    const CoreTest::ScopedRegistryValue noFolder("config/log_dir", "");
    MLinkCatalogue unlogged;
    // Broken on purpose: a parse error would be logged if there were a log, so the empty log below
    // means something.
    CoreTest::WriteFile(file, "<broken");
    EXPECT_EQ(unlogged.OpenCatalog(MPathString(file.c_str())), -5);
    EXPECT_EQ(CatalogueErrorLog(), "");
    EXPECT_EQ(ErrorLog(), "");
}

TEST_F(LinkCatalogueTest, LogFolderSettingNamesTheErrorLog) {
    const CoreTest::ScopedRegistryValue folder("config/log_dir", logs.Path().c_str());
    MLinkCatalogue logged;
    EXPECT_EQ(CatalogueErrorLog(), ErrorLogPath());
}

TEST_F(LinkCatalogueTest, LoadFromAFileDumpsTheTreeOnStandardError) {
    // Must start before the load, as OpenCatalog() writes the dump itself.
    testing::internal::CaptureStderr();
    ASSERT_EQ(catalogue.OpenCatalog(MPathString(file.c_str())), 0);
    const std::string dumped = testing::internal::GetCapturedStderr();
    EXPECT_THAT(dumped, HasSubstr("Catalogue File [" + file + "]\n"));
    EXPECT_THAT(dumped, HasSubstr("User SID       [" + LinuxLocations::LoginName() + "]\n"));
    // These lines belong to Root, whose two children are Docs and Last.
    EXPECT_THAT(dumped, HasSubstr("Child Count.. [2]\nIs Item Owner [1]\n\n====\n"));
    EXPECT_THAT(dumped, HasSubstr("Name....... [Docs]\nID......... [docs]\nObject Type [1|DIR]\n"
                                  "Description [documents]\nAttribute. [icon] = [doc.png]\n\n====\n"));
    EXPECT_THAT(dumped, HasSubstr("Object Type [2|LINK]\n"));
    // The numbers and the address in the header change from run to run, so they are matched by
    // pattern. The open path is empty because Open() has not been called yet.
    const std::regex header("\n====\n\\(\\d+\\|\\d+\\|[0-9a-fx]+\\)\nOpen Path      \\[\\]\n");
    EXPECT_TRUE(std::regex_search(dumped, header)) << dumped;
    // Document order: the root, its first folder, that folder's link, then the last link.
    EXPECT_LT(dumped.find("[Docs]"), dumped.find("[Ünï]"));
    EXPECT_LT(dumped.find("[Ünï]"), dumped.find("[Last]"));
}

}  // namespace
