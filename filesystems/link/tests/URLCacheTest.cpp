// The URL cache's lines: names found ignoring case, an empty value removing
// the line, the file read with either line end and written with CR LF, mode
// 0600 and only when something changed; and what Resolve answers for the
// account the tests run as.
#include "URLCache.h"

#include "TempFolder.h"

#include <sys/stat.h>
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

TEST(URLCacheLines, NamesIgnoreCaseAndAnEmptyValueRemovesTheLine) {
    CoreTest::TempFolder folder;
    const std::string path = folder / "link_cache.dat";
    CoreTest::WriteFile(path, "last_user=ann\n/root/Docs=file:///a\r\n");
    {
        URLCache cache;
        cache.Load(path);
        EXPECT_EQ(cache.Get("/ROOT/docs"), "file:///a");
        cache.Set("/Root/DOCS", "file:///b");
        cache.Set("/root/New", "file:///n");
        cache.Set("last_user", "");
        EXPECT_EQ(cache.Get("/root/docs"), "file:///b");
    }
    EXPECT_EQ(CoreTest::ReadFile(path), "/root/Docs=file:///b\r\n/root/New=file:///n\r\n");
    EXPECT_EQ(CoreTest::ModeOf(path), 0600);
}

TEST(URLCacheLines, AnUnchangedCacheIsNotWritten) {
    CoreTest::TempFolder folder;
    const std::string path = folder / "link_cache.dat";
    CoreTest::WriteFile(path, "a=1\r\n");
    ::chmod(path.c_str(), 0600);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    {
        URLCache cache;
        cache.Load(path);
        cache.Set("A", "1");
    }
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST(URLCacheLines, ResolveAnswersForTheAccountAndRecordsTheUser) {
    URLCache cache;
    cache.Load("");
    cache.Set("/root/Docs", "file:///cached");
    const std::string answer = cache.Resolve("file:///evaluated", "/root/docs");
    const passwd* user = ::getpwuid(::geteuid());
    EXPECT_EQ(cache.Get("last_user"), user != nullptr ? user->pw_name : "");
    if (IsSystemAccount()) {
        EXPECT_EQ(answer, "file:///evaluated");
        EXPECT_EQ(cache.Resolve("", "/root/docs"), "file:///cached");
        EXPECT_EQ(cache.Resolve("", "/root/Other"), "");
        EXPECT_EQ(cache.Get("/root/Docs"), "file:///cached");
    } else {
        EXPECT_EQ(answer, "file:///evaluated");
        EXPECT_EQ(cache.Get("/root/Docs"), "file:///evaluated");
        EXPECT_EQ(cache.Resolve("", "/ROOT/DOCS"), "");
        EXPECT_EQ(cache.Get("/root/Docs"), "");
    }
}

}  // namespace
