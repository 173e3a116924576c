// The "link" file system through cwfs, in a program folder of the test's own
// with a catalogue of the test's: catalogue folders, link folders and
// single files listed, files read through links, the values of entries,
// links that lead nowhere, and what is refused.
#include "LinkTestSupport.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace {

using LinkTest::Account;
using LinkTest::ProgramRun;
using testing::HasSubstr;
using testing::Not;
using testing::UnorderedElementsAre;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

class CwfsLink : public LinkTest::ScratchProgram {
protected:
    CwfsLink() {
        std::filesystem::create_directories(data + "/docs/sub");
        CoreTest::WriteFile(data + "/docs/a.txt", "alpha");
        CoreTest::WriteFile(data + "/docs/sub/b.txt", "beta");
        CoreTest::WriteFile(data + "/report.txt", "report");
        CoreTest::WriteFile(CatalogueFile(),
                            "<dir><name>root</name><id>root</id>\n"
                            "<constant><name>base</name><data>" + data + "</data></constant>\n"
                            "<dir><name>Folders</name><id>folders</id><desc>Test folders</desc>\n"
                            "  <link><name>Docs</name><id>docs</id><desc>The documents</desc><icon>docs.png</icon>"
                            "<requirement>none</requirement><format>file://{constant.base}/docs</format></link>\n"
                            "  <link><name>Report</name><id>report</id><format>file://{constant.base}/report.txt</format></link>\n"
                            "  <link><name>Gone</name><id>gone</id><format>file://{constant.base}/gone.txt</format></link>\n"
                            "  <link><name>Nothing</name><id>nothing</id></link>\n"
                            "  <link><name>Variable</name><id>variable</id><url>file://%CWTEST_LINK_DATA%/docs</url></link>\n"
                            "</dir>\n"
                            "<link><name>Top</name><id>top</id><url>/</url></link>\n"
                            "</dir>\n");
        ::setenv("CWTEST_LINK_DATA", data.c_str(), 1);
    }
    ~CwfsLink() override { ::unsetenv("CWTEST_LINK_DATA"); }

    std::string ErrorsLog() const { return CoreTest::ReadFile(DataFile("errors.log")); }

    std::string data = root / "data";
};

TEST_F(CwfsLink, TopLevelAndCatalogueFoldersListAsFoldersOfSizeZero) {
    const ProgramRun top = Cwfs({"ls", "-l", "link://Shortcuts/"});
    ASSERT_EQ(top.status, 0) << top.err;
    EXPECT_EQ(top.out, "d\t0\tFolders\nd\t0\tTop\n");
    const ProgramRun folder = Cwfs({"ls", "-l", "link://Shortcuts/Folders"});
    ASSERT_EQ(folder.status, 0) << folder.err;
    EXPECT_EQ(folder.out, "d\t0\tDocs\nd\t0\tReport\nd\t0\tGone\nd\t0\tNothing\nd\t0\tVariable\n");
}

TEST_F(CwfsLink, LinkFolderListsItsTargetAndAPathBelowTheFolderBelow) {
    const ProgramRun docs = Cwfs({"ls", "link://Shortcuts/Folders/Docs"});
    ASSERT_EQ(docs.status, 0) << docs.err;
    EXPECT_THAT(Lines(docs.out), UnorderedElementsAre("a.txt", "sub/"));
    const ProgramRun below = Cwfs({"ls", "link://Shortcuts/Folders/Docs/sub"});
    EXPECT_EQ(below.out, "b.txt\n");
    const ProgramRun variable = Cwfs({"ls", "link://Shortcuts/Folders/Variable"});
    EXPECT_THAT(Lines(variable.out), UnorderedElementsAre("a.txt", "sub/"));
}

TEST_F(CwfsLink, CatReadsTheTargetsBytes) {
    const ProgramRun readBack = Cwfs({"cat", "link://Shortcuts/Folders/Docs/sub/b.txt"});
    ASSERT_EQ(readBack.status, 0) << readBack.err;
    EXPECT_EQ(readBack.out, "beta");
    EXPECT_EQ(Cwfs({"cat", "link://Shortcuts/Folders/Report/report.txt"}).out, "report");
}

TEST_F(CwfsLink, ValuesOfAnEntryIncludeItsExpandedUrl) {
    struct Expected {
        const char* entry;
        const char* key;
        std::string value;
    };
    for (const Expected& expected : {Expected{"Docs", "url", "file://" + data + "/docs"},
                                     Expected{"Variable", "url", "file://" + data + "/docs"},
                                     Expected{"Nothing", "url", ""},
                                     Expected{"Docs", "Description", "The documents"},
                                     Expected{"Docs", "Icon", "docs.png"},
                                     Expected{"Docs", "requirement", "none"},
                                     Expected{"Docs", "id", "docs"},
                                     Expected{"Docs", "other", ""}}) {
        const ProgramRun value = Cwfs({"value", "link://Shortcuts/Folders", expected.key, "--entry", expected.entry});
        ASSERT_EQ(value.status, 0) << expected.entry << " " << expected.key << ": " << value.err;
        EXPECT_EQ(value.out, expected.value + "\n") << expected.entry << " " << expected.key;
    }
    // Below a link every key is empty.
    EXPECT_EQ(Cwfs({"value", "link://Shortcuts/Folders/Docs", "url", "--entry", "a.txt"}).out, "\n");
}

// The one file stays the whole listing, also when it is listed again after
// its end.
TEST_F(CwfsLink, LinkToOneFileListsThatFileOnly) {
    const ProgramRun listed = Cwfs({"session", "link://Shortcuts/Folders/Report"}, Account::User, "ls\nls\n");
    ASSERT_EQ(listed.status, 0) << listed.err;
    const std::vector<std::string> lines = Lines(listed.out);
    ASSERT_EQ(lines.size(), 2u) << listed.out;
    EXPECT_THAT(lines[0], testing::EndsWith("\t6\treport.txt"));
    EXPECT_EQ(lines[1], lines[0]);
}

struct NowhereCase {
    const char* name;
    const char* link;
    std::string extended;    // the setting "log/extended"
    const char* logged;      // what errors.log then holds, or "" for nothing of it
    const char* absent;      // a text it must not hold
};
void PrintTo(const NowhereCase& given, std::ostream* out) { *out << given.name; }

class CwfsLinkToNowhere : public CwfsLink, public testing::WithParamInterface<NowhereCase> {};

TEST_P(CwfsLinkToNowhere, ListsNothingAndLogsWhatTheSettingAsks) {
    AddSettings({"log/extended=" + GetParam().extended});
    const ProgramRun listed = Cwfs({"ls", "-l", std::string("link://Shortcuts/Folders/") + GetParam().link});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, "");
    if (*GetParam().logged != '\0') {
        EXPECT_THAT(ErrorsLog(), HasSubstr(GetParam().logged));
    }
    EXPECT_THAT(ErrorsLog(), Not(HasSubstr(GetParam().absent)));
}

INSTANTIATE_TEST_SUITE_P(
    Links, CwfsLinkToNowhere,
    testing::Values(NowhereCase{"MissingFileLogged", "Gone", "1", "68848305,Missing single item gone", "report"},
                    NowhereCase{"MissingFileQuiet", "Gone", "0", "", "Missing single item"},
                    NowhereCase{"EmptyUrl", "Nothing", "0", "65115357,Empty URL returned for nothing", "gone"}),
    [](const testing::TestParamInfo<NowhereCase>& info) { return info.param.name; });

TEST_F(CwfsLink, ReadingBelowALinkWithoutUrlIsAnUnknownLink) {
    const ProgramRun readBack = Cwfs({"cat", "link://Shortcuts/Folders/Nothing/x.txt"});
    EXPECT_EQ(readBack.status, 1);
    EXPECT_THAT(readBack.err, HasSubstr("26622546,Unkno wn link: Shortcuts/Folders/Nothing/x.txt"));
    EXPECT_THAT(readBack.err, HasSubstr("33492900,"));
}

TEST_F(CwfsLink, NothingIsRemovedThroughALink) {
    const ProgramRun removed = Cwfs({"rm", "link://Shortcuts/Folders/Docs/a.txt"});
    EXPECT_EQ(removed.status, 1);
    EXPECT_THAT(removed.err, HasSubstr("78833682,77808898,Not implemented"));
    EXPECT_TRUE(std::filesystem::exists(data + "/docs/a.txt"));
    EXPECT_EQ(Cwfs({"cmd", "link://Shortcuts/", "anything"}).out, "\n");
}

}  // namespace
