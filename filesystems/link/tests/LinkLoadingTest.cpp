// The process-wide side of the link file system, through programs of a
// program folder of the test's own: the URL cache that a run leaves behind
// and that the system account reads (or refuses), the packed catalogue that
// stands in for a missing "qmlinkc.xml", and a broken catalogue that fails
// every construction alike.
#include "LinkTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <filesystem>

namespace {

using LinkTest::Account;
using LinkTest::ProgramRun;
using testing::HasSubstr;
using testing::Not;

class LinkLoading : public LinkTest::ScratchProgram {
protected:
    LinkLoading() {
        std::filesystem::create_directories(data + "/docs");
        std::filesystem::create_directories(data + "/elsewhere");
        CoreTest::WriteFile(data + "/docs/a.txt", "alpha");
        CoreTest::WriteFile(data + "/elsewhere/a.txt", "other");
        CoreTest::WriteFile(CatalogueFile(), catalogue);
    }

    std::string CacheFile() const { return DataFile("link_cache.dat"); }
    std::string PackedFile() const { return program + "/cairnstow.dat"; }

    std::string data = root / "data";
    std::string catalogue = "<dir><name>root</name><id>root</id>\n"
                            "  <link><name>Docs</name><id>docs</id><format>file://" + data + "/docs</format></link>\n"
                            "  <link><name>Blank</name><id>blank</id></link>\n"
                            "</dir>\n";
};

TEST_F(LinkLoading, RunLeavesTheUserAndEachResolvedUrlInTheCache) {
    ASSERT_EQ(Cwfs({"ls", "link://Shortcuts/Docs"}).out, "a.txt\n");
    ASSERT_EQ(Cwfs({"ls", "link://Shortcuts/Blank"}).status, 0);
    const std::string cache = CoreTest::ReadFile(CacheFile());
    EXPECT_EQ(cache, "last_user=" + UserName() + "\r\n/root/Docs=file:\\\\" + data + "/docs\r\n");
    EXPECT_EQ(CoreTest::ModeOf(CacheFile()), 0600);
}

TEST_F(LinkLoading, CacheIsNotRewrittenWhenNothingChanged) {
    ASSERT_EQ(Cwfs({"ls", "link://Shortcuts/Docs"}).status, 0);
    struct stat before {};
    ASSERT_EQ(::stat(CacheFile().c_str(), &before), 0);
    ASSERT_EQ(Cwfs({"ls", "link://Shortcuts/Docs"}).status, 0);
    struct stat after {};
    ASSERT_EQ(::stat(CacheFile().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(LinkLoading, RootResolvesItsOwnPlacesAndTakesTheCacheOnlyWhereItHasNone) {
    if (!CanRunAsSystem()) GTEST_SKIP() << "the system account is root";
    ASSERT_EQ(Cwfs({"ls", "link://Shortcuts/Docs"}).status, 0);
    // The cache names another folder for both links: root's own evaluation
    // of Docs wins, and Blank, which names nothing, takes the cached one.
    CoreTest::WriteFile(CacheFile(), "last_user=" + UserName() + "\r\n/root/Docs=file://" + data +
                                         "/elsewhere\r\n/root/Blank=file://" + data + "/elsewhere\r\n");
    const ProgramRun read = Cwfs({"cat", "link://Shortcuts/Docs/a.txt"}, Account::System);
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, "alpha");
    EXPECT_THAT(CoreTest::ReadFile(CacheFile()), HasSubstr("/root/Docs=file://" + data + "/elsewhere\r\n"))
        << "root stores no URL of its own";
}

TEST_F(LinkLoading, SystemAccountRefusesACacheWrittenByAnotherUser) {
    if (!CanRunAsSystem()) GTEST_SKIP() << "the system account is root";
    ASSERT_EQ(Cwfs({"ls", "link://Shortcuts/Docs"}).status, 0);
    CoreTest::WriteFile(CacheFile(), "last_user=" + UserName() + "\r\n/root/Blank=file://" + data + "/elsewhere\r\n");
    const std::string written = CoreTest::ReadFile(CacheFile());
    ASSERT_EQ(::chown(CacheFile().c_str(), 4242, 4242), 0);
    const ProgramRun listed = Cwfs({"ls", "link://Shortcuts/Blank"}, Account::System);
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, "");
    EXPECT_EQ(Cwfs({"ls", "link://Shortcuts/Docs"}, Account::System).out, "a.txt\n") << "its own places still resolve";
    EXPECT_THAT(CoreTest::ReadFile(DataFile("errors.log")), HasSubstr("Link cache not trusted, ignored: " + CacheFile()));
    EXPECT_EQ(CoreTest::ReadFile(CacheFile()), written);
    // Writable by others it is refused as well, whoever owns it.
    ASSERT_EQ(::chown(CacheFile().c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(CacheFile().c_str(), 0666), 0);
    EXPECT_EQ(Cwfs({"ls", "link://Shortcuts/Blank"}, Account::System).out, "");
}

TEST_F(LinkLoading, PackedCatalogueHoldsTheFileAndStandsInForIt) {
    AddSettings({"create_dat=1"});
    const ProgramRun first = Cwfs({"ls", "-l", "link://Shortcuts/"});
    ASSERT_EQ(first.status, 0) << first.err;
    // cwfs finds archives by their extension: the same file under a name it knows.
    std::filesystem::create_hard_link(PackedFile(), root / "packed.cwa");
    const ProgramRun packed = Cwfs({"cat", "cwa://" + root / "packed.cwa" + "/links/qmlinkc.xml"});
    ASSERT_EQ(packed.status, 0) << packed.err;
    EXPECT_EQ(packed.out, catalogue);
    std::filesystem::remove(CatalogueFile());
    const ProgramRun again = Cwfs({"ls", "-l", "link://Shortcuts/"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, first.out);
    EXPECT_EQ(again.out, "d\t0\tDocs\nd\t0\tBlank\n");
}

TEST_F(LinkLoading, OnlyTheExactSettingPacks) {
    for (const char* value : {"yes", " 1", "0"}) {
        AddSettings({std::string("create_dat=") + value});
        ASSERT_EQ(Cwfs({"ls", "link://Shortcuts/"}).status, 0) << value;
        EXPECT_FALSE(std::filesystem::exists(PackedFile())) << value;
    }
}

TEST_F(LinkLoading, BrokenCatalogueFailsEveryConstructionAlike) {
    CoreTest::WriteFile(CatalogueFile(), "<dir><name>root</name>");
    const ProgramRun probe = Program("linkprobe", {"2"}, Account::User);
    ASSERT_EQ(probe.status, 0) << probe.err;
    const std::vector<std::string> expected(2, "");
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = probe.out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(probe.out.substr(start, end - start));
    ASSERT_EQ(lines.size(), 2u) << probe.out;
    EXPECT_THAT(lines[0], HasSubstr("84860274,12519060,OpenCatalog failed"));
    EXPECT_EQ(lines[1], lines[0]);
}

TEST_F(LinkLoading, WithoutAnyCatalogueNothingIsListedInSilence) {
    std::filesystem::remove(CatalogueFile());
    const ProgramRun listed = Cwfs({"ls", "link://Shortcuts/"});
    EXPECT_EQ(listed.status, 1);
    EXPECT_THAT(listed.err, HasSubstr("84860274,"));
    EXPECT_THAT(listed.err, HasSubstr("Null reference"));
}

}  // namespace
