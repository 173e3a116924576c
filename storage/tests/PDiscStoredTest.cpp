// The diagnosis build of the storage handler: the test driver found through
// its unprefixed exports, and the preferred driver read from the settings
// file.
#include "FakeDriverSetup.h"
#include "pdiscstored/MStorageFileSystem.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Takes the test driver through MStorageFileSystem, from the first listed drive to commands on the
// open device, and reads preferred drivers out of a settings file. The driver's environment is set
// before the handler is built, and the calls are checked in the log the driver writes.
TEST(PDiscStoredTest, DriversAreFoundThroughTheirUnprefixedExports) {
    CoreTest::TempFolder scratch;
    const StorageTest::FakeDriverEnvironment environment("sr0:=Writer", "", scratch.Path());
    MStorageFileSystem storage;
    ASSERT_TRUE(storage.First());
    EXPECT_STREQ(storage.GetName(), "sr0:");
    EXPECT_STREQ(storage.GetValue("Driver_Support_List"), "storage_fake");
    ASSERT_EQ(storage.Open("SR0:", ""), 0);
    EXPECT_STREQ(storage.Command("ERASE", "Quick"), "1");
    EXPECT_STREQ(storage.Command("AddFile", "/Backups/Monday.CWA"), "1");
    const std::string calls = CoreTest::ReadFile(scratch / "calls.log");
    // The driver logs "quick" for a true flag, so the text "Quick" was turned into the flag and
    // not passed on.
    EXPECT_NE(calls.find("storage_fake Erase quick\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("storage_fake AddFile /Backups/Monday.CWA\n"), std::string::npos) << calls;
}

TEST(PDiscStoredTest, TheLastPreferredDriverLineOfTheSettingsFileCounts) {
    CoreTest::TempFolder folder;
    const std::string settings = folder / "cairnstow.ini";
    EXPECT_EQ(PreferredDriverFromSettings(settings, "/opt/cw/"), "") << "no file";
    std::ofstream(settings, std::ios::binary) << "log_dir=%APPDATA%\r\n"
                                              << "CDW/Preferred_Driver=Storage_Alpha\r\n"
                                              << "no equals sign\n"
                                              << "cdw/preferred_driver=%CAIRNSTOW%Storage_%cairnstow%\n"
                                              << "cdw/timeout=3600";
    // The later line wins over Storage_Alpha. Only its leading %CAIRNSTOW% becomes /opt/cw/, the
    // second variable stays as text, and Storage_ comes out in lower case.
    EXPECT_EQ(PreferredDriverFromSettings(settings, "/opt/cw/"), "/opt/cw/storage_%cairnstow%");
    // The newline in front ends the timeout line, which was written without one.
    std::ofstream(settings, std::ios::binary | std::ios::app) << "\ncdw/preferred_driver=storage_beta";
    EXPECT_EQ(PreferredDriverFromSettings(settings, "/opt/cw/"), "storage_beta");
}

}  // namespace
