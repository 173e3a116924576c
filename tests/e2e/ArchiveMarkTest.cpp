// The archive mark of files that an ordinary user cannot mark: the user's
// own read-only files (as git keeps its objects) and a file of another user.
// A backup of them, with its Secure verify and again over the earlier
// backup, completes as for any file, as the user runs it: their marks simply
// stay for the next run, and no warning or verify difference is made of
// them. Files the user may mark are marked as always.
#include "JobWorld.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using E2E::JobText;
using E2E::JobWorld;

namespace {

bool Marked(const std::string& path) {
    char value[64];
    return ::getxattr(path.c_str(), "user.cairnstow.archived", value, sizeof value) > 0;
}

using E2E::CountIn;

TEST(ArchiveMark, FilesTheUserCannotMarkAreBackedUpAndVerifiedWithoutAWarning) {
    std::string whyNot;
    const passwd* nobody = E2E::OrdinaryUser(whyNot);
    if (nobody == nullptr) GTEST_SKIP() << whyNot;

    JobWorld world;
    const std::string source = world.Path("src");
    const std::vector<std::string> readOnly = {source + "/notes.txt", source + "/.git/objects/4f/1c0a9e",
                                               source + "/.git/objects/pack/pack-1.pack"};
    for (size_t i = 0; i < readOnly.size(); ++i) E2E::WriteSampleFile(readOnly[i], 3000 + i * 70000, unsigned(i + 1));
    const std::string writable = source + "/draft.txt";
    const std::string othersFile = source + "/shared/theirs.txt";
    E2E::WriteSampleFile(writable, 2000, 7);
    E2E::WriteSampleFile(othersFile, 5000, 8);
    JobText job = E2E::ArchiveBackup(world, source);
    job.Set("Settings/Backup/VerifyType", "Secure");
    world.WriteJob("daily.xml", job);
    ASSERT_EQ(world.GiveTo(nobody->pw_uid, nobody->pw_gid), "");
    for (const std::string& path : readOnly) ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(::lchown(othersFile.c_str(), 0, 0), 0);  // root's, readable for all
    ASSERT_EQ(::chmod(othersFile.c_str(), 0644), 0);

    // The backup, and the verify run it starts.
    std::string output;
    const int backup = world.RunJobAs(nobody->pw_uid, {"daily.xml"}, output, 90000);
    EXPECT_TRUE(E2E::WaitUntil(
        [&] {
            const std::string log = world.LogText("cairnstow.log");
            return log.find("Verify Completed") != std::string::npos || log.find("Verify Failed") != std::string::npos;
        },
        90000));
    ASSERT_TRUE(world.WaitForJobsToEnd(90000));
    const std::string firstLog = world.LogText("cairnstow.log");
    EXPECT_EQ(backup, 0) << output << firstLog;
    EXPECT_EQ(CountIn(firstLog, "WARNING("), 0) << firstLog;
    EXPECT_EQ(CountIn(firstLog, "reset archive bit"), 0) << firstLog;
    EXPECT_EQ(CountIn(firstLog, "BACKUP STATUS(286): Verify Completed"), 1) << firstLog;
    EXPECT_EQ(CountIn(firstLog, "Verify Failed"), 0) << firstLog;
    EXPECT_TRUE(Marked(writable)) << "a file the user may mark is marked by the verify run";
    for (const std::string& path : readOnly) EXPECT_FALSE(Marked(path)) << path;
    EXPECT_FALSE(Marked(othersFile));

    // The verify run started by hand, as a script would.
    const int verify = world.RunJobAs(nobody->pw_uid, {"daily.xml", "-c5"}, output, 90000);
    EXPECT_EQ(verify, 0) << output << world.LogText("cairnstow.log");
    EXPECT_EQ(CountIn(output, "Verify Completed"), 1) << output;

    // A second run over the earlier backup, without a verify: the marks the
    // user could not write stay unwritten, and the run completes as clean.
    job.Set("Settings/Backup/VerifyType", "None");
    world.WriteJob("daily.xml", job);
    ASSERT_EQ(::lchown((world.JobDir() + "/daily.xml").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const int again = world.RunJobAs(nobody->pw_uid, {"daily.xml"}, output, 90000);
    const std::string secondLog = world.LogText("cairnstow.log").substr(firstLog.size());
    EXPECT_EQ(again, 0) << output << secondLog;
    EXPECT_EQ(CountIn(secondLog, "WARNING("), 0) << secondLog;
    EXPECT_EQ(CountIn(secondLog, "BACKUP STATUS(266): Backup Completed"), 1) << secondLog;
    EXPECT_EQ(CountIn(output, "cwjob: "), 0) << output;
}

}  // namespace
