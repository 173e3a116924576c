// Link file systems of one process share one catalogue and its position;
// listings of two instances that interleave, on one thread or on several,
// still each list their own folder.
#include "MFileSystemLink.h"

#include "IsolatedRegistry.h"

#include <gmock/gmock.h>

#include <thread>

namespace {

using Core::MPathString;
using Core::MString;
using testing::ElementsAre;

// SetUp runs before the body of each test, so the registry is already isolated when the first link
// file system is opened.
class SharedPosition : public testing::Test {
protected:
    void SetUp() override { CoreTest::IsolateProcessRegistryInTemp(); }
};

TEST_F(SharedPosition, InterleavedListingsEachListTheirOwnFolder) {
    MFileSystemLink top;
    MFileSystemLink mail;
    top.Open(MPathString("Shortcuts/"), MString(""));
    mail.Open(MPathString("Shortcuts/Mail"), MString(""));
    std::vector<std::string> topNames;
    std::vector<std::string> mailNames;
    // Both listings start before either name is read. The second First moves the shared position
    // into the Mail folder, so top must find its way back to its own entry.
    bool topMore = top.First();
    bool mailMore = mail.First();
    // The loop runs until both listings have ended, and a listing that ends earlier is no longer
    // asked for names.
    while (topMore || mailMore) {
        if (topMore) topNames.emplace_back(top.GetName().view());
        if (mailMore) mailNames.emplace_back(mail.GetName().view());
        if (topMore) topMore = top.Next();
        if (mailMore) mailMore = mail.Next();
    }
    EXPECT_THAT(topNames, ElementsAre("Personal", "Mail", "Settings"));
    EXPECT_THAT(mailNames, ElementsAre("Maildir", "Thunderbird", "Evolution"));
}

TEST_F(SharedPosition, ListingsOnSeveralThreadsKeepTheirEntries) {
    const auto listing = [](const char* path, std::vector<std::string>& names) {
        MFileSystemLink link;
        // Repeating the listing gives the two threads many chances to overlap. Since names is
        // cleared in each round, the checks after the joins see the last round.
        for (int round = 0; round < 50; ++round) {
            link.Open(MPathString(path), MString(""));
            names.clear();
            for (bool more = link.First(); more; more = link.Next()) names.emplace_back(link.GetValue(MString("id")).view());
        }
    };
    std::vector<std::string> settings;
    std::vector<std::string> personal;
    // std::thread copies its arguments, so the vectors go in through std::ref. Each thread fills
    // its own vector, and the test reads them after both joins.
    std::thread one(listing, "Shortcuts/Settings", std::ref(settings));
    std::thread two(listing, "Shortcuts/Personal", std::ref(personal));
    one.join();
    two.join();
    EXPECT_THAT(settings, ElementsAre("configuration", "appdata", "fonts", "autostart", "firefox"));
    EXPECT_THAT(personal, ElementsAre("documents", "desktop", "pictures", "music", "videos", "home"));
}

}  // namespace
