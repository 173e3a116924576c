// The catalogue shipped in the program folder, read on a fresh test account
// and by root: it loads without a line in the catalogue's error log, and
// every entry resolves to the Linux location it stands for, in the home
// folder of the account that reads it.
#include "LinkTestSupport.h"

#include "Object/Exception.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace {

using LinkTest::Account;
using LinkTest::ProgramRun;

struct Location {
    const char* entry;
    // Empty stands for the home folder itself, as for the entry "Home".
    std::string place;  // below the test's home folder
};

struct ShippedFolder {
    const char* name;
    std::vector<Location> links;
};

std::vector<ShippedFolder> ShippedFolders() {
    return {
        {"Personal",
         {{"Documents", "Documents"}, {"Desktop", "Desktop"}, {"Pictures", "Pictures"}, {"Music", "Music"},
          {"Videos", "Videos"}, {"Home", ""}}},
        {"Mail", {{"Maildir", "Maildir"}, {"Thunderbird", ".thunderbird"}, {"Evolution", ".local/share/evolution/mail"}}},
        {"Settings",
         {{"Configuration", ".config"}, {"Application data", ".local/share"}, {"Fonts", ".local/share/fonts"},
          {"Start-up programs", ".config/autostart"}, {"Firefox", ".mozilla/firefox"}}},
    };
}

class ShippedCatalogue : public LinkTest::ScratchProgram {
protected:
    // copy_file throws when the target already exists, so the scratch program must not have a
    // catalogue yet. The file name is appended directly, so the application path has to end with a
    // separator.
    ShippedCatalogue() {
        std::filesystem::copy_file(std::string(Core::GetAppPath()) + "qmlinkc.xml", CatalogueFile());
    }
    std::string Home() const { return root / "home"; }
    std::string Place(const Location& location) const {
        return location.place.empty() ? Home() : Home() + "/" + location.place;
    }
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// base beside the fixture's own.
class ShippedCatalogueFor : public ShippedCatalogue, public testing::WithParamInterface<Account> {};

TEST_P(ShippedCatalogueFor, EveryExistingLocationResolvesWithoutErrors) {
    const Account account = GetParam();
    if (account == Account::System && !CanRunAsSystem()) GTEST_SKIP() << "only root runs as root";
    // The folders exist before the first run. create_directories accepts one that is already
    // there, such as ".local/share" once a deeper path has made it.
    for (const ShippedFolder& folder : ShippedFolders())
        for (const Location& link : folder.links) std::filesystem::create_directories(Place(link));
    CoreTest::WriteFile(Home() + "/Documents/letter.txt", "Dear");
    const ProgramRun top = Cwfs({"ls", "link://Shortcuts/"}, account);
    ASSERT_EQ(top.status, 0) << top.err;
    EXPECT_EQ(top.out, "Personal/\nMail/\nSettings/\n");
    for (const ShippedFolder& folder : ShippedFolders()) {
        std::string script;
        std::string expected;
        for (const Location& link : folder.links) {
            script += std::string("value url --entry \"") + link.entry + "\"\n";
            expected += "file://" + Place(link) + "\n";
        }
        const ProgramRun values = Cwfs({"session", std::string("link://Shortcuts/") + folder.name}, account, script);
        ASSERT_EQ(values.status, 0) << values.err;
        EXPECT_EQ(values.out, expected) << folder.name;
    }
    // The path goes on below the link, so this reads a file through the resolved location instead
    // of asking for its URL.
    EXPECT_EQ(Cwfs({"cat", "link://Shortcuts/Personal/Documents/letter.txt"}, account).out, "Dear");
    // This check comes last so that an error line written by any of the runs above fails the test.
    EXPECT_EQ(CoreTest::ReadFile(DataFile("PShortcutIndex.error.txt")), "");
}

INSTANTIATE_TEST_SUITE_P(BothAccounts, ShippedCatalogueFor, testing::Values(Account::User, Account::System),
                         [](const testing::TestParamInfo<Account>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // suffixes, and they must differ between the parameters.
                             return std::string(info.param == Account::User ? "User" : "Root");
                         });

}  // namespace
