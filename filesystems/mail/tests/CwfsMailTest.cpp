// The mail file system through cwfs on Maildirs of the test's own, in both
// layouts: the listing's names, sizes and attributes, a message's bytes,
// messages restored into folders that do not exist yet (read back by
// mailutils), a restore beside an older message of the same key, and stores
// that cannot be read.
#include "MailTestSupport.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace {

using namespace MailTest;
using testing::HasSubstr;
namespace fs = std::filesystem;

// 10:20:30 at +0100 is 09:20:30 UTC, the time that kHelloName carries.
const std::string kHello = Message("Hello", "Ann Smith <ann@example.org>", "Tue, 2 Jan 2024 10:20:30 +0100");
// The ";" and ":" of this subject cannot stand in a listed name: ";" separates the fields. The
// listing shows "Re_ Plan  draft_ v2", with two blanks where "; " was.
const std::string kPlan = Message("Re: Plan; draft: v2", "bob@example.org", "Wed, 3 Jan 2024 08:00:00 +0000");
// Covers an encoded subject, a quoted display name with a comma, and a date without day name or
// seconds; 12:00 at -0500 is listed as 17_00_00.
const std::string kWeekly = Message("=?UTF-8?Q?W=C3=B6chentlich?=", "\"Smith, Carol\" <carol@example.org>",
                                    "5 Jan 2024 12:00 -0500");
// The fields are subject, sender, date, index and flags, where "00" marks a read message and "10"
// an unread one.
const std::string kHelloName = "Hello;Ann Smith;2024-01-02 09_20_30;1;00;.msg";

// The files of a maildir's cur and new.
std::vector<fs::path> MessageFiles(const std::string& maildir) {
    // A missing cur or new is passed over. Directory iteration has no fixed order, so callers tell
    // the files apart by their folder or content, not by position.
    std::vector<fs::path> files;
    for (const char* part : {"/cur", "/new"})
        if (fs::is_directory(maildir + part))
            for (const auto& entry : fs::directory_iterator(maildir + part)) files.push_back(entry.path());
    return files;
}

// Each test runs once for either store layout, with a new world each time, so what one test stores
// is not seen by the next.
class CwfsMail : public testing::TestWithParam<Layout> {
protected:
    // An inbox with a file that is no message (first in file-name order), a
    // read and an unread message; default, hidden and other folders.
    void FillStore() {
        // This file is not listed, yet it takes index 0, which is why the two messages after it
        // are expected with 1 and 2.
        world.AddFile("", "cur/0999.c:2,S", "not a message\r\n");
        world.AddFile("", "cur/1000.a:2,S", kHello);
        world.AddFile("", "new/1001.b", kPlan);
        // Junk is the hidden one: the expected listing of the mailbox leaves it out.
        for (const char* folder : {"Trash", "Drafts", "Sent", "Junk", "Archive"}) world.AddFolder(folder);
        // The dotted layout keeps the name in modified UTF-7, the nested one in plain UTF-8; both
        // must be listed as "Entwürfe".
        world.AddFolder(GetParam() == Layout::Dotted ? "Entw&APw-rfe" : "Entwürfe");
        // Puts a folder beside the message in Work, so that one listing shows both kinds of entry.
        world.AddFolder("Work/Reports");
        world.AddFile("Work", "cur/2000.d:2,RS", kWeekly);
    }

    MailWorld world{GetParam()};
};

TEST_P(CwfsMail, ListsFoldersAndMessagesByTheirNames) {
    FillStore();
    const auto top = world.Run({"ls", "-l", kTop});
    ASSERT_EQ(top.status, 0) << top.err;
    EXPECT_EQ(top.out, "d\t0\tMailbox\n");
    const auto mailbox = world.Run({"ls", "-l", kMailbox});
    ASSERT_EQ(mailbox.status, 0) << mailbox.err;
    // Trash, Drafts, Inbox and Sent come first and the other folders after them, although Archive
    // would sort before them by name.
    EXPECT_EQ(mailbox.out,
              "d\t0\tTrash\nd\t0\tDrafts\nd\t0\tInbox\nd\t0\tSent\nd\t0\tArchive\nd\t0\tEntwürfe\nd\t0\tWork\n");
    const auto inbox = world.Run({"ls", "-l", kMailbox + "/Inbox"});
    ASSERT_EQ(inbox.status, 0) << inbox.err;
    // Messages leave the attribute column empty where folders have "d", and the size is that of
    // the whole message in bytes. The message from new is flagged "10".
    EXPECT_EQ(inbox.out, "\t" + std::to_string(kHello.size()) + "\tHello;Ann Smith;2024-01-02 09_20_30;1;00;.msg\n"
                         "\t" + std::to_string(kPlan.size()) +
                             "\tRe_ Plan  draft_ v2;bob@example.org;2024-01-03 08_00_00;2;10;.msg\n");
    const auto work = world.Run({"ls", "-l", kMailbox + "/Work"});
    ASSERT_EQ(work.status, 0) << work.err;
    // Reports comes first and takes index 0, so the message has index 1. The comma in the sender
    // is kept.
    EXPECT_EQ(work.out, "d\t0\tReports\n\t" + std::to_string(kWeekly.size()) +
                            "\tWöchentlich;Smith, Carol;2024-01-05 17_00_00;1;00;.msg\n");
    // The file that is no message must be skipped without an entry in the log.
    EXPECT_EQ(world.ErrorLog(), "");
}

TEST_P(CwfsMail, CatGivesTheMessageBytesWhateverTheIndexAndFlags) {
    FillStore();
    // The second name differs from the listed one in index and flags alone. It must still find the
    // message, because a message may have moved or been read since it was listed.
    for (const std::string& name : {kHelloName, std::string("Hello;Ann Smith;2024-01-02 09_20_30;7;10;.msg")}) {
        const auto read = world.Run({"cat", kMailbox + "/Inbox/" + name});
        ASSERT_EQ(read.status, 0) << name << ": " << read.err;
        EXPECT_EQ(read.out, kHello) << name;
    }
    const auto missing = world.Run({"cat", kMailbox + "/Inbox/Nothing;here;2024-01-01 00_00_00;1;00;.msg"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, HasSubstr("38437860,Unable to open item: Mailbox/Inbox/Nothing"));
}

TEST_P(CwfsMail, PutIntoTwoNewFoldersMakesThemAndDeliversTheMessage) {
    world.AddFolder("Archive");  // the folder that shows the store's layout
    const std::string read = Message("Kickoff", "Ann Smith <ann@example.org>", "Mon, 4 Mar 2024 05:06:07 +0000");
    const std::string unread = Message("Budget", "Dan <dan@example.org>", "Tue, 5 Mar 2024 06:00:00 +0000");
    const std::string folder = kMailbox + "/Projects/2024/";
    // The "00" in this name must bring the message into cur with the seen flag; the "10" in the
    // next one must bring it into new.
    const auto first = world.Run({"put", "-", folder + "Kickoff;Ann Smith;2024-03-04 05_06_07;1;00;.msg"}, read);
    ASSERT_EQ(first.status, 0) << first.err;
    const auto second = world.Run({"put", "-", folder + "Budget;Dan;2024-03-05 06_00_00;2;10;.msg"}, unread);
    ASSERT_EQ(second.status, 0) << second.err;

    // The parent must become a maildir too, not just a directory on the way to the new folder.
    EXPECT_TRUE(fs::is_directory(world.FolderPath("Projects") + "/cur"));
    const std::string maildir = world.FolderPath("Projects/2024");
    const std::vector<fs::path> files = MessageFiles(maildir);
    ASSERT_EQ(files.size(), 2u);
    for (const fs::path& file : files) {
        // The folder tells which of the two messages this file should hold, whatever order the
        // files come in.
        const bool inNew = file.parent_path().filename() == "new";
        EXPECT_EQ(CoreTest::ReadFile(file), inNew ? unread : read) << file;
        if (!inNew) {
            EXPECT_TRUE(file.filename().string().ends_with(":2,S")) << file;
        }
    }
    // A finished delivery leaves nothing behind in tmp.
    EXPECT_TRUE(fs::is_empty(maildir + "/tmp"));

    const ProgramOutput frm = RunProgram({"frm", "maildir:" + maildir});  // its status tells whether mail is new
    EXPECT_THAT(frm.out, HasSubstr("Ann Smith\tKickoff\n"));
    EXPECT_THAT(frm.out, HasSubstr("Dan\tBudget\n"));
    const auto empty = world.Run({"cmd", kMailbox, "mkdir", "Agents/Microsoft Outlook/Mailbox/Projects/Empty"});
    ASSERT_EQ(empty.status, 0) << empty.err;
    // mkdir must make a maildir, shown here by its new folder, and not a bare directory.
    EXPECT_TRUE(fs::is_directory(world.FolderPath("Projects/Empty") + "/new"));
    const auto listed = world.Run({"ls", "-l", kMailbox + "/Projects/2024"});
    // The indexes come from the listing: they begin at 0 in this folder, although the messages
    // were put with 1 and 2.
    EXPECT_EQ(listed.out, "\t" + std::to_string(read.size()) + "\tKickoff;Ann Smith;2024-03-04 05_06_07;0;00;.msg\n"
                          "\t" + std::to_string(unread.size()) + "\tBudget;Dan;2024-03-05 06_00_00;1;10;.msg\n");
}

TEST_P(CwfsMail, RestoringAMessageWhoseKeyExistsLeavesTheOldOne) {
    FillStore();
    const std::string old = world.Store() + "/cur/1000.a:2,S";
    // The extra line is in the body, so subject, sender and date stay the same while the bytes
    // differ and tell the two messages apart.
    const std::string changed = kHello + "A second paragraph.\n";
    const auto put = world.Run({"put", "-", kMailbox + "/Inbox/" + kHelloName}, changed);
    ASSERT_EQ(put.status, 0) << put.err;
    EXPECT_EQ(CoreTest::ReadFile(old), kHello);
    // Exactly one further file must hold the changed text; the old file is left out of the count.
    int copies = 0;
    for (const fs::path& file : MessageFiles(world.Store()))
        if (file != old && CoreTest::ReadFile(file) == changed) ++copies;
    EXPECT_EQ(copies, 1);
}

TEST_P(CwfsMail, OpenShowsACopyOfTheMessageAndNothingIsDeleted) {
    FillStore();
    // A stand-in viewer, found first in PATH, that keeps what it was given.
    const std::string bin = world.scratch / "bin";
    fs::create_directories(bin);
    const std::string shown = world.scratch / "shown.eml";
    // The script copies the file it is given, so the bytes can still be compared after the command
    // has ended.
    CoreTest::WriteFile(bin + "/xdg-open", "#!/bin/sh\ncp \"$1\" '" + shown + "'\n");
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    // Copied into a string before setenv, which may invalidate the pointer that getenv returned.
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
    ::setenv("PATH", (bin + ":" + path).c_str(), 1);
    // Index 9 and flag "10" do not match the listing; opening, like cat, goes by subject, sender
    // and date.
    const auto open = world.Run({"cmd", kMailbox + "/Inbox/Hello;Ann Smith;2024-01-02 09_20_30;9;10;.msg", "open"});
    ::setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(open.status, 0) << open.err;
    EXPECT_EQ(CoreTest::ReadFile(shown), kHello);

    const auto removed = world.Run({"rm", kMailbox + "/Inbox/" + kHelloName});
    EXPECT_EQ(removed.status, 1);
    EXPECT_THAT(removed.err, HasSubstr("34219421,74458673,Not implemented"));
    // The refused rm must leave the message file as it was.
    EXPECT_EQ(CoreTest::ReadFile(world.Store() + "/cur/1000.a:2,S"), kHello);
}

TEST_P(CwfsMail, AMessageAtTheMailboxLevelIsRefused) {
    // Messages belong in folders below the mailbox. A put at this level fails with the same error
    // code as reading a message that does not exist.
    const auto put = world.Run({"put", "-", kMailbox + "/" + kHelloName}, kHello);
    EXPECT_EQ(put.status, 1);
    EXPECT_THAT(put.err, HasSubstr("38437860,Unable to open item: Mailbox/" + kHelloName));
}

INSTANTIATE_TEST_SUITE_P(Layouts, CwfsMail, testing::Values(Layout::Dotted, Layout::Nested),
                         [](const testing::TestParamInfo<Layout>& info) {
                             return info.param == Layout::Dotted ? "Dotted" : "Nested";
                         });

// One kind of unreadable store: name becomes the suffix of the test's name, and reason is the text
// expected after the store's path in the log.
struct BadStore {
    const char* name;
    bool makeFolder;      // a plain folder (no cur, no new) where the store should be
    const char* reason;
};

class CwfsMailBadStore : public testing::TestWithParam<BadStore> {};

TEST_P(CwfsMailBadStore, ListsAnEmptyMailboxAndLogsTheReasonOnce) {
    MailWorld world;
    // When makeFolder is false, nothing is created here and the path stays missing.
    const std::string store = world.root / "elsewhere";
    if (GetParam().makeFolder) fs::create_directories(store);
    world.UseStore(store);
    const auto mailbox = world.Run({"ls", "-l", kMailbox});
    // The run still succeeds with an empty listing, so the log is the one place where the user
    // learns the reason.
    ASSERT_EQ(mailbox.status, 0) << mailbox.err;
    EXPECT_EQ(mailbox.out, "");
    // This second run must come before the log is read, as it accounts for the second of the two
    // lines counted below.
    EXPECT_EQ(world.Run({"ls", "-l", kMailbox + "/Inbox"}).out, "");
    const std::string log = world.ErrorLog();
    EXPECT_THAT(log, HasSubstr("Unable to read the mail store " + store + ": " + GetParam().reason));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;  // one line for each of the two runs
}

INSTANTIATE_TEST_SUITE_P(Stores, CwfsMailBadStore,
                         testing::Values(BadStore{"Missing", false, "No such file or directory"},
                                         BadStore{"NoMaildir", true, "it is no Maildir"}),
                         [](const testing::TestParamInfo<BadStore>& info) { return info.param.name; });

}  // namespace
