// The names of backups: the URL an opening takes, the plain path the file
// dialog keeps, and the backup on the command line. Case is kept throughout.
#include "BackupName.h"

#include <gtest/gtest.h>

using namespace RestoreSource;

TEST(BackupName, AnArchiveNameGetsItsSchemeAndKeepsItsCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"/home/ann/Daily.cwa", "cwa:///home/ann/Daily.cwa"},
        {"  /home/ann/Daily.CWA ", "cwa:///home/ann/Daily.CWA"},
        {"\\home\\ann\\Daily.cwa", "cwa:///home/ann/Daily.cwa"},
        {"/home/ann/Old.ZIP", "zip:///home/ann/Old.ZIP"},
        {"cwa:///home/ann/Daily.cwa", "cwa:///home/ann/Daily.cwa"},
        {"CWA:///home/ann/Daily.cwa", "CWA:///home/ann/Daily.cwa"},
        {"zip:///home/ann/Old.zip", "zip:///home/ann/Old.zip"},  // not prefixed again
        {"/home/ann/Daily.cwi", "/home/ann/Daily.cwi"},
        {"/home/ann/jobs/Weekly.xml", "/home/ann/jobs/Weekly.xml"},
        {"/media/ann/DISC", "/media/ann/DISC"},
    };
    for (const auto& [name, url] : cases) EXPECT_EQ(BackupUrl(CleanName(name)), url) << name;
}

TEST(BackupName, NamesOfFourCharactersOrFewerAreTooShort) {
    const std::pair<const char*, bool> cases[] = {{"", true}, {"a.cw", true}, {"  /a.c  ", true}, {"/a.cw", false}};
    for (const auto& [name, tooShort] : cases) EXPECT_EQ(TooShort(CleanName(name)), tooShort) << name;
}

TEST(BackupName, ThePlainPathLosesEveryScheme) {
    const std::pair<const char*, const char*> cases[] = {
        {"cwa:///home/ann/Daily.cwa", "/home/ann/Daily.cwa"},
        {"cwa://file:///home/ann/Daily.cwa", "/home/ann/Daily.cwa"},
        {"/home/ann/Daily.cwa", "/home/ann/Daily.cwa"},
        {"log://today", "today"},
    };
    for (const auto& [text, plain] : cases) EXPECT_EQ(PlainPath(text), plain) << text;
}

TEST(BackupName, TheCommandLineNamesABackupWhenItHoldsACwaFile) {
    using Args = std::vector<std::string>;
    EXPECT_EQ(CommandLineBackup(Args{"/home/ann/Backups/Daily.CWA"}), "/home/ann/Backups/Daily.CWA");
    EXPECT_EQ(CommandLineBackup(Args{" /home/ann/Daily.cwa "}), "/home/ann/Daily.cwa");
    EXPECT_EQ(CommandLineBackup(Args{"--status"}), "");
    EXPECT_EQ(CommandLineBackup(Args{}), "");
}
