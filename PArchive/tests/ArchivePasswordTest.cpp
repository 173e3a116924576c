// Encrypted archives: the password search with its prompts, the rescue
// record, and the values file under its own password.
#include "fs/MFileSystemCWA.h"

#include "ArchiveTestSupport.h"
#include "String/MString.h"
#include "TestData.h"
#include "ObjectRegistry/RegistryNames.h"
#include "fs/ArchiveRegistry.h"
#include "fs/RescueRecord.h"

#include <gtest/gtest.h>

using namespace ArchiveTest;

namespace {

class ArchivePasswordTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the archive is written, so that a rescue setting left by an earlier test
        // cannot add a record to it.
        ResetArchiveRegistry();
        WriteArchive(bytes, tree, {5, 5, "secret"});
    }
    void TearDown() override { ResetArchiveRegistry(); }

    const Tree tree = {{"docs/a.txt", CodecTest::TextLike(100000, 1)}, {"docs/b.bin", CodecTest::Random(1048576, 2)},
                       {"empty.txt", {}}};
    std::shared_ptr<Bytes> bytes = std::make_shared<Bytes>();
};

}  // namespace

TEST_F(ArchivePasswordTest, WithoutAPromptTheIndexCannotBeRead) {
    // The failure comes from opening the archive, before an entry is asked for.
    EXPECT_NE(FailureText([&] { OpenForReading(bytes); }).find("Archive password missing or incorrect"),
              std::string::npos);
}

TEST_F(ArchivePasswordTest, WrongPasswordIsRefused) {
    // The prompt under kRestorePwd2 is asked first; its wrong answer leads on to the one under
    // kRestorePwd.
    RegisterPrompt(Core::RegistryNames::kRestorePwd2, {"wrong"});
    Core::MReference<PromptStub> ask = RegisterPrompt(Core::RegistryNames::kRestorePwd, {""});
    EXPECT_NE(FailureText([&] { OpenForReading(bytes); }).find("Archive password missing or incorrect"), std::string::npos);
    // An empty answer ends the search: the second prompt was asked once, with the key "new".
    EXPECT_EQ(ask->keys, std::vector<std::string>{"new"});
}

TEST_F(ArchivePasswordTest, ThePromptIsAskedUntilTheRightPasswordAndThenNoMore) {
    Core::MReference<PromptStub> held = RegisterPrompt(Core::RegistryNames::kRestorePwd2, {"wrong"});
    Core::MReference<PromptStub> ask = RegisterPrompt(Core::RegistryNames::kRestorePwd, {"still wrong", "secret"});
    Core::MReference<MFileSystemCWA> archive = OpenForReading(bytes);
    // All entries are read before the prompts are counted, so the counts also show that the
    // password found at opening is used again.
    for (const auto& [path, content] : tree) EXPECT_EQ(ReadEntry(*archive, path), content);
    EXPECT_EQ(held->keys.size(), 1u);
    // Two questions for two answers: "still wrong" is refused and "secret" fits.
    EXPECT_EQ(ask->keys.size(), 2u);
}

TEST_F(ArchivePasswordTest, APromptThatRepeatsItselfEndsTheSearch) {
    RegisterPrompt(Core::RegistryNames::kRestorePwd2, {"wrong"});
    Core::MReference<PromptStub> ask = RegisterPrompt(Core::RegistryNames::kRestorePwd, {"default"});
    EXPECT_NE(FailureText([&] { OpenForReading(bytes); }).find("Archive password missing or incorrect"), std::string::npos);
    // The stub has one answer and gives it again. The second "default" equals the first, and the
    // search stops there instead of asking forever.
    EXPECT_EQ(ask->keys.size(), 2u);
}

TEST_F(ArchivePasswordTest, ValuesFileNeverAsksForTheArchivesPassword) {
    // An empty encrypted archive: its index and values files hold the same
    // four bytes, and each must stay under its own password.
    auto empty = std::make_shared<Bytes>();
    Core::MReference<MFileSystemCWA> writer = NewArchiveFileSystem();
    writer->OpenArchive(MemoryStream(empty), "cwo");
    writer->SetEncryption(5);
    // Setting the password after the level is allowed, as long as it comes before the first block
    // is written, here by CloseArchive.
    writer->SetPassword("secret");
    writer->CloseArchive();
    Core::MReference<PromptStub> held = RegisterPrompt(Core::RegistryNames::kRestorePwd2, {"secret"});
    Core::MReference<MFileSystemCWA> archive = OpenForReading(empty);
    // The archive opens with the prompt's password and has nothing to list.
    EXPECT_FALSE(archive->First());
    EXPECT_EQ(held->keys.size(), 1u);  // for the index only
}

TEST_F(ArchivePasswordTest, RescuePasswordOpensTheArchive) {
    // The setting holds the hash of the rescue password, not the password itself. It must be there
    // before the archive is written, since the record is made from it and the archive's password.
    SetSetting(ArchiveNames::kRescuePasswordSetting, Core::MString("rescue!").Hash());
    auto rescued = std::make_shared<Bytes>();
    WriteArchive(rescued, tree, {5, 5, "0123456789"});
    // The rescue password typed where the archive's own is expected.
    RegisterPrompt(Core::RegistryNames::kRestorePwd2, {"rescue!"});
    Core::MReference<MFileSystemCWA> archive = OpenForReading(rescued);
    // The record takes two characters for each byte and has 24 bytes beside the password: (10 +
    // 24) * 2 = 68.
    EXPECT_EQ(archive->GetValue("safe_p").Length(), 68);
    for (const auto& [path, content] : tree) EXPECT_EQ(ReadEntry(*archive, path), content);
    // Another candidate yields something else than the password.
    EXPECT_NE(RecoverFromRescueRecord("not the rescue password"), Core::MString("0123456789"));
    EXPECT_EQ(RecoverFromRescueRecord("rescue!"), Core::MString("0123456789"));
}

TEST_F(ArchivePasswordTest, NoRescueSettingNoRecord) {
    RegisterPrompt(Core::RegistryNames::kRestorePwd2, {"secret"});
    Core::MReference<MFileSystemCWA> archive = OpenForReading(bytes);
    ListFiles(*archive);
    // The archive was written without the setting, so it carries no record, and the value reads as
    // empty.
    EXPECT_EQ(archive->GetValue("safe_p"), Core::MString(""));
    // With the setting and an empty archive password the record is empty.
    EXPECT_EQ(MakeRescueRecord("", Core::MString("rescue!").Hash()), Core::MString(""));
    // 246 bytes is the longest password a record holds. One more gives an empty record and no
    // failure, while 246 gives (246 + 24) * 2 = 540 characters.
    EXPECT_EQ(MakeRescueRecord(std::string(247, 'p').c_str(), Core::MString("rescue!").Hash()), Core::MString(""));
    EXPECT_EQ(MakeRescueRecord(std::string(246, 'p').c_str(), Core::MString("rescue!").Hash()).Length(), 2 * 270);
}

TEST_F(ArchivePasswordTest, EncryptedArchiveWithoutTrailerIsScannedWithThePassword) {
    // Cuts off the trailer and with it the positions of the index and the values file, so the
    // reader has to find the entries by going through the blocks.
    bytes->resize(bytes->size() - 32);
    Core::MReference<PromptStub> held = RegisterPrompt(Core::RegistryNames::kRestorePwd2, {"secret"});
    Core::MReference<MFileSystemCWA> archive = OpenForReading(bytes);
    // The scan finds the empty file as well, as the count matches the whole tree.
    EXPECT_EQ(ListFiles(*archive).size(), tree.size());
    for (const auto& [path, content] : tree) EXPECT_EQ(ReadEntry(*archive, path), content);
    // One answer serves the scan and the reading of all entries.
    EXPECT_EQ(held->keys.size(), 1u);
}
