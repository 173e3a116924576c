// The names of backups: the plain path the file dialog keeps, and the backup
// on the command line. Case is kept throughout. (The URL an opening takes is
// the backup's root: Core/tests/BackupUrlTest.cpp.)
#include "BackupName.h"

#include <gtest/gtest.h>

using namespace RestoreSource;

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
