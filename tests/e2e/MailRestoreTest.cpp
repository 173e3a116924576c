// A mailbox backed up by the staged job program comes back into the user's
// Maildir through a restore to the original location: a message deleted
// since the backup is delivered again, and the messages still there stay
// as they are, not doubled.
#include "JobWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

const std::string kMailbox = "outlook://Agents/Microsoft Outlook/Mailbox";

std::string Message(const std::string& subject, const std::string& date) {
    return "From: Ann <ann@example.org>\nTo: bob@example.org\nSubject: " + subject + "\nDate: " + date +
           "\nMessage-ID: <" + subject + "@example.org>\n\nHello.\n";
}

// The texts of the messages of one maildir folder (its "cur" and "new").
std::vector<std::string> Messages(const std::string& folder) {
    std::vector<std::string> texts;
    for (const char* part : {"/cur", "/new"})
        for (const auto& entry : fs::directory_iterator(folder + part)) {
            std::ifstream in(entry.path(), std::ios::binary);
            texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    return texts;
}

TEST(MailRestore, OriginalLocationDeliversTheMissingMessageAndLeavesTheOthers) {
    JobWorld world;
    // The default store is the home folder's Maildir; folders in the dot layout.
    const std::string store = world.Path("home/Maildir");
    for (const std::string& folder : {store, store + "/.Work"})
        for (const char* part : {"/cur", "/new", "/tmp"}) fs::create_directories(folder + part);
    const std::string hello = Message("Hello", "Tue, 2 Jan 2024 10:20:30 +0000");
    const std::string plan = Message("Plan", "Wed, 3 Jan 2024 10:20:30 +0000");
    std::ofstream(store + "/cur/1.a:2,S", std::ios::binary) << hello;
    std::ofstream(store + "/.Work/new/2.b", std::ios::binary) << plan;

    world.WriteJob("mail.xml", E2E::ArchiveBackup(world, kMailbox, "mail"));
    ASSERT_EQ(world.RunJob({"mail.xml"}), 0) << world.LogText("cairnstow.log");

    fs::remove(store + "/.Work/new/2.b");
    JobText restore = E2E::RestoreFrom(world, "cwa://" + world.Path("out") + "/backup.cwa", "Original Location", "_restore_mail");
    restore.Set("Settings/Security/Password", E2E::kArchivePassword);
    world.WriteJob("_restore_mail.xml", restore);
    ASSERT_EQ(world.RunJob({"_restore_mail.xml"}), 0) << world.LogText("cairnstow.log");

    EXPECT_EQ(Messages(store + "/.Work"), std::vector<std::string>{plan}) << world.LogText("cairnstow.log");
    EXPECT_EQ(Messages(store), std::vector<std::string>{hello});
    std::set<std::string> folders;
    for (const auto& entry : fs::directory_iterator(store)) folders.insert(entry.path().filename());
    EXPECT_EQ(folders, (std::set<std::string>{".Work", "cur", "new", "tmp"})) << "no folder made for the mailbox's place";
    EXPECT_FALSE(fs::exists(world.Path("rest"))) << "nothing restored as local files";
}

}  // namespace
