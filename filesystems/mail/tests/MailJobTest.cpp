// A backup job of the whole mailbox through the staged job program: every
// folder's messages land in the target as message files of the listing's
// names, with the messages' bytes.
#include "MailTestSupport.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace {

using namespace MailTest;
namespace fs = std::filesystem;

// Builds a store with messages at three depths, describes the backup in a job file, runs cwjob on
// it and compares the files in the target. The settings must be written before the program starts,
// since it is a separate process.
TEST(MailJob, BacksUpEveryFolderOfTheMailboxMessageByMessage) {
    MailWorld world;
    const std::string jobs = world.root / "jobs";
    const std::string out = world.root / "out";
    fs::create_directories(jobs);
    fs::create_directories(world.root / "lock");
    ::setenv("CAIRNSTOW_LOCK_DIR", (world.root / "lock").c_str(), 1);
    // Logs, jobs, temporary files and the mail store all lie within the test's own world, so the
    // job touches no real mailbox.
    CoreTest::WriteFile(world.DataFolder() + "/cairnstow.ini", "log_dir=" + world.DataFolder() + "\r\njob_dir=" + jobs +
                                                                   "\r\ntemp_dir=" + (world.root / "temp") +
                                                                   "\r\nmail/store=" + world.Store() + "\r\n");
    const std::string hello = Message("Hello", "Ann <ann@example.org>", "Tue, 2 Jan 2024 10:20:30 +0100");
    const std::string plan = Message("Plan", "Bob <bob@example.org>", "Wed, 3 Jan 2024 10:20:30 +0100");
    const std::string deep = Message("Deep", "Cy <cy@example.org>", "Thu, 4 Jan 2024 10:20:30 +0100");
    // Alone in the Inbox, this message gets index 0.
    world.AddFile("", "cur/1.a:2,S", hello);
    world.AddFile("Work", "new/2.b", plan);
    world.AddFile("Work/Reports", "cur/3.c:2,S", deep);
    // The job has one target, a folder written in NATIVE format, and one source, which includes
    // the whole Mailbox node; the folders below are not named. OUT stands for the target path,
    // which is known only at run time.
    const char* lines[] = {"<node name=\"mail\">", "  <node name=\"Targets\">", "    <node name=\"001\">",
                           "      <node name=\"Location\" value=\"file://OUT\"/>",
                           "      <node name=\"Format\" value=\"NATIVE\"/>", "    </node>", "  </node>",
                           "  <node name=\"Sources\">", "    <node name=\"include\">", "      <node name=\"outlook://\">",
                           "        <node name=\"Agents\">", "          <node name=\"Microsoft Outlook\">",
                           "            <node name=\"Mailbox\" value=\"include\"/>", "          </node>", "        </node>",
                           "      </node>", "    </node>", "  </node>", "</node>"};
    std::string job;
    for (std::string line : lines) {
        // The search is case-sensitive, so "outlook" and "Outlook" do not match. Lines without OUT
        // must be skipped, as replace throws when given npos.
        if (const size_t at = line.find("OUT"); at != std::string::npos) line.replace(at, 3, out);
        job += line + "\r\n";
    }
    CoreTest::WriteFile(jobs + "/mail.xml", job);
    fs::permissions(jobs + "/mail.xml", fs::perms::owner_read | fs::perms::owner_write);

    const ProgramOutput run = RunProgram({std::string(Core::GetAppPath()) + "cwjob", "mail.xml"});
    // On failure the message shows the program's error log.
    ASSERT_EQ(run.status, 0) << CoreTest::ReadFile(world.DataFolder() + "/errors.log");
    const std::string mailbox = out + "/Agents/Microsoft Outlook/Mailbox";
    EXPECT_EQ(CoreTest::ReadFile(mailbox + "/Inbox/Hello;Ann;2024-01-02 09_20_30;0;00;.msg"), hello);
    // In Work the folder Reports takes index 0, so this message has 1; it lies in new and is
    // flagged "10". 10:20:30 at +0100 becomes 09_20_30.
    EXPECT_EQ(CoreTest::ReadFile(mailbox + "/Work/Plan;Bob;2024-01-03 09_20_30;1;10;.msg"), plan);
    EXPECT_EQ(CoreTest::ReadFile(mailbox + "/Work/Reports/Deep;Cy;2024-01-04 09_20_30;0;00;.msg"), deep);
}

}  // namespace
