// The archive file system on memory streams: settings, round trips of whole
// trees, the walk, paths, values, rollback and the refusals.
#include "fs/MFileSystemCWA.h"

#include "ArchiveTestSupport.h"
#include "TestData.h"
#include "ObjectRegistry/RegistryNames.h"
#include "fs/ArchiveRegistry.h"
#include "store/Digests.h"
#include "store/StoreFormat.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <tuple>

using namespace ArchiveTest;

namespace {

class ArchiveFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override { ResetArchiveRegistry(); }
    void TearDown() override { ResetArchiveRegistry(); }

    // Shared with the memory streams, so the written archive outlives the file system that wrote
    // it and can be inspected or opened again.
    std::shared_ptr<Bytes> bytes = std::make_shared<Bytes>();
};

// Brings a tree into the form ListFiles answers in. The map sorts by path, so the order of the
// tree does not matter in a comparison; an empty file counts with size 0.
std::map<std::string, int64_t> SizesOf(const Tree& tree) {
    std::map<std::string, int64_t> sizes;
    for (const auto& [path, content] : tree) sizes[path] = int64_t(content.size());
    return sizes;
}

}  // namespace

TEST_F(ArchiveFileSystemTest, WithoutAnArchiveTheStoreOperationsRaise) {
    Core::MReference<MFileSystemCWA> archive = NewArchiveFileSystem();
    // Each call runs by itself and must fail with both the code and the text, so one failure
    // cannot hide that another call went through.
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { archive->SetCompression(5); }, [&] { archive->SetEncryption(5); },
             [&] { archive->OpenStream("a", "r"); }, [&] { archive->First(); }, [&] { archive->ArchiveSize(); },
             [&] { archive->Command("rollback", "1"); }})
        EXPECT_NE(FailureText(call).find("13618344,store null"), std::string::npos);
    // Asking for a value or giving an unknown command needs no store: both answer with empty text
    // instead of raising.
    EXPECT_EQ(archive->GetValue("anything"), Core::MString(""));
    EXPECT_EQ(archive->Command("other", "1"), Core::MString(""));
    archive->SetPassword("kept");  // works without an archive
}

TEST_F(ArchiveFileSystemTest, LevelsOutOfRangeAreRefusedAndChangeNothing) {
    Core::MReference<MFileSystemCWA> archive = NewArchiveFileSystem();
    archive->OpenArchive(MemoryStream(bytes), "cwo");
    errno = ENOENT;  // left by some earlier call: no part of these messages
    // 10 and -1 lie just outside the two ends; levels 0 and 9 are used by the round trips below.
    for (int level : {10, -1}) {
        EXPECT_NE(FailureText([&] { archive->SetCompression(level); }).find("Compression level out of range["),
                  std::string::npos);
        EXPECT_NE(FailureText([&] { archive->SetEncryption(level); }).find("Encryption level out of range["),
                  std::string::npos);
    }
    // Closing writes the archive's own blocks, so the header read below exists only after this
    // call.
    archive->CloseArchive();
    // Level 5 still: the default transform wrote the empty archive's blocks.
    EXPECT_EQ(StoreFormat::GetLE32(bytes->data() + 16), 1u);
}

// The parameter is the compression level and whether the archive is encrypted.
class TreeRoundTrip : public ArchiveFileSystemTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(TreeRoundTrip, EveryFileComesBackByteForByte) {
    const auto [level, encrypted] = GetParam();
    const Tree tree = MixedTree();
    // An encrypted case uses encryption level 5 and a password with a space and a letter of two
    // UTF-8 bytes; a plain case uses level 0 and an empty password.
    WriteArchive(bytes, tree, {level, encrypted ? 5 : 0, encrypted ? "p\xc3\xa4ss word" : ""});
    // The prompt must be in place before the archive is opened, because opening already reads the
    // index, which needs the password.
    if (encrypted) RegisterPrompt(Core::RegistryNames::kRestorePwd2, {"p\xc3\xa4ss word"});
    Core::MReference<MFileSystemCWA> archive = OpenForReading(bytes);
    EXPECT_EQ(ListFiles(*archive), SizesOf(tree));
    for (const auto& [path, content] : tree) EXPECT_EQ(ReadEntry(*archive, path), content) << path;
}

// Four levels with and without encryption make eight cases. As settings of ChooseCompressionLevel,
// 0 gives eclNone whatever the score, 2 gives at best zlibFastest, 5 at best zlibNormal, and 9
// gives bzipMax whatever the score.
INSTANTIATE_TEST_SUITE_P(Levels, TreeRoundTrip, ::testing::Combine(::testing::Values(0, 2, 5, 9), ::testing::Bool()),
                         [](const auto& info) { return LevelName(info.param); });

TEST_F(ArchiveFileSystemTest, WalkShowsFoldersAndFilesButNeverTheReservedFolder) {
    WriteArchive(bytes, {{"docs/a.txt", Bytes(102400, 'a')}, {"docs/b.bin", CodecTest::Random(1048576, 1)},
                         {"empty.txt", {}}});
    Core::MReference<MFileSystemCWA> archive = OpenForReading(bytes);
    archive->Open("", "");
    EXPECT_EQ(archive->GetName(), Core::MString(""));  // no entry is current before the walk
    std::vector<std::pair<std::string, std::string>> root;
    // First moves to the first entry and Next to the following one; both answer false when there
    // is none, so an empty folder never enters the loop.
    for (bool more = archive->First(); more; more = archive->Next())
        root.emplace_back(archive->GetName().view(), archive->GetAttrib().view());
    // The folder appears once with attribute "d", although two files lie in it; a file has an
    // empty attribute.
    EXPECT_EQ(root, (std::vector<std::pair<std::string, std::string>>{{"docs", "d"}, {"empty.txt", ""}}));
    // A finished walk leaves "end_node" as the current name, and another Next stays at the end
    // rather than starting over.
    EXPECT_EQ(archive->GetName(), Core::MString("end_node"));
    EXPECT_FALSE(archive->Next());
    archive->Open("docs", "");
    EXPECT_EQ(archive->GetPath(), Core::MPathString("docs"));
    // ASSERT stops the test here, since the checks that follow mean nothing without a current
    // entry.
    ASSERT_TRUE(archive->First());
    EXPECT_EQ(archive->GetName(), Core::MString("a.txt"));
    EXPECT_EQ(archive->GetSize(), 102400);
    ASSERT_TRUE(archive->Next());
    EXPECT_EQ(archive->GetSize(), 1048576);
}

TEST_F(ArchiveFileSystemTest, BareNamesAreTakenInTheOpenedFolder) {
    // The two files share a name but differ in length and letter, so the content shows which one
    // was opened.
    WriteArchive(bytes, {{"docs/report.txt", Bytes(10, 'd')}, {"other/report.txt", Bytes(20, 'o')}});
    Core::MReference<MFileSystemCWA> archive = OpenForReading(bytes);
    // The leading slash is dropped: "/docs" opens the same folder as "docs".
    archive->Open("/docs", "");
    EXPECT_EQ(ReadEntry(*archive, "report.txt"), Bytes(10, 'd'));
    // A path with a folder in it is taken from the root, not from the opened folder; otherwise
    // this would look for docs/other/report.txt.
    EXPECT_EQ(ReadEntry(*archive, "other/report.txt"), Bytes(20, 'o'));
    EXPECT_TRUE(archive->Exists("report.txt"));
    EXPECT_TRUE(archive->Exists("other/report.txt"));
    // Names are compared with their case.
    EXPECT_FALSE(archive->Exists("Report.txt"));
    EXPECT_FALSE(archive->ExistsAbsolute(""));
    EXPECT_NE(FailureText([&] { archive->OpenStream("missing.txt", "r"); }).find("Unable to find file: missing.txt"),
              std::string::npos);
    // A folder is no entry.
    EXPECT_NE(FailureText([&] { archive->OpenStream("/other", "r"); }).find("Unable to find file: other"),
              std::string::npos);
    // An empty path has a failure of its own, apart from that of a file not found.
    EXPECT_NE(FailureText([&] { archive->OpenStream("", "r"); }).find("empty path"), std::string::npos);
    // The entry exists, so the refusal concerns deleting as such and not the path.
    EXPECT_NE(FailureText([&] { archive->Delete("docs/report.txt"); }).find("Not implemented"), std::string::npos);
}

TEST_F(ArchiveFileSystemTest, BlockHeadersAndTrailerHoldTheFormatsMarks) {
    WriteArchive(bytes, {{"a.txt", Bytes(100, 'a')}}, {5, 5, "secret"});
    // Compared byte by byte as they lie in the archive, which fixes the byte order too: the
    // leading 0x20 followed by zeros is a little-endian 32.
    const uint8_t start[] = {0x20, 0, 0, 0, 0, 0, 0, 0, 0x07, 0xA6, 0x5C, 0x70, 0x36, 0x16, 0x0A, 0, 1, 0, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(start), std::end(start), bytes->begin()));
    // The four bytes after the fixed twenty depend on the password alone here, and
    // PasswordCheckValue gives the same number for the same password.
    EXPECT_EQ(StoreFormat::GetLE32(bytes->data() + 20), PasswordCheckValue("secret"));
    // The trailer is the last 32 bytes, four words of 8 bytes. The second and fourth hold marks
    // that differ by one; the first and third hold the positions of the values file and the index,
    // which the next test follows.
    const uint8_t* trailer = bytes->data() + bytes->size() - 32;
    EXPECT_EQ(StoreFormat::GetLE64(trailer + 8), kTrailerMagic + 1);
    EXPECT_EQ(StoreFormat::GetLE64(trailer + 24), kTrailerMagic);
}

TEST_F(ArchiveFileSystemTest, EmptyArchiveHasBothFilesAndOneTrailer) {
    Core::MReference<MFileSystemCWA> archive = NewArchiveFileSystem();
    archive->OpenArchive(MemoryStream(bytes), "cwo");
    archive->CloseArchive();
    const size_t size = bytes->size();
    // A second close must write nothing, or the archive would get another trailer and the last 32
    // bytes would no longer be the first one.
    archive->CloseArchive();
    EXPECT_EQ(bytes->size(), size);

    Core::MReference<MFileSystemCWA> reader = OpenForReading(bytes);
    EXPECT_FALSE(reader->First());
    // The reserved files, read as entries: the index lists nothing, the values file holds no pair.
    const uint8_t* trailer = bytes->data() + bytes->size() - 32;
    // A store opened directly on the bytes goes beneath the file system, whose walk hides these
    // two files.
    Core::MReference<FileStore> store(new FileStore(MemoryStream(bytes)));
    // The values file is always encrypted under the values password.
    for (const auto& [position, password] :
         {std::pair{StoreFormat::GetLE64(trailer), ArchiveNames::kDefaultValuesPassword},
          std::pair{StoreFormat::GetLE64(trailer + 16), ""}}) {
        // The transform is set before each read because the two files lie under different
        // passwords.
        store->SetTransform(std::make_unique<DT_ECL>(5, password));
        store->SeekTo(position, "own file");
        uint8_t content[65536];
        // Four bytes are all that either file holds, and they read as zero. The buffer is far
        // larger, so a longer file would show in the count.
        EXPECT_EQ(store->ReadData(content, sizeof content), 4);
        EXPECT_EQ(StoreFormat::GetLE32(content), 0u);
    }
}

TEST_F(ArchiveFileSystemTest, ValuesTravelWithTheArchive) {
    Core::MReference<MFileSystemCWA> archive = NewArchiveFileSystem();
    archive->OpenArchive(MemoryStream(bytes), "cwo");
    archive->SetValue("job", "Daily");
    // While writing, a name without a value reads as empty, yet the question itself adds the name
    // to what is written.
    EXPECT_EQ(archive->GetValue("asked"), Core::MString(""));
    archive->CloseArchive();
    Core::MReference<MFileSystemCWA> reader = OpenForReading(bytes);
    EXPECT_EQ(reader->GetValue("job"), Core::MString("Daily"));
    // The name only asked for was written with an empty value.
    EXPECT_EQ(reader->GetValue("asked"), Core::MString(""));
}

TEST_F(ArchiveFileSystemTest, RolledBackEntryStaysOutOfTheIndex) {
    Core::MReference<MFileSystemCWA> archive = NewArchiveFileSystem();
    archive->OpenArchive(MemoryStream(bytes), "cwo");
    {
        Core::MReference<Core::IByteStream> failed = archive->OpenStream("failed.txt", "cwo");
        failed->Write("part", 4);
        // The rollback comes while the entry is still open. The Close after it must then not bring
        // the entry back into the index.
        archive->Command("rollback", "1");
        failed->Close();
    }
    // The same archive goes on taking entries after a rollback.
    Core::MReference<Core::IByteStream> good = archive->OpenStream("good.txt", "cwo");
    good->Write("whole", 5);
    good->Close();
    archive->CloseArchive();
    Core::MReference<MFileSystemCWA> reader = OpenForReading(bytes);
    EXPECT_EQ(ListFiles(*reader), (std::map<std::string, int64_t>{{"good.txt", 5}}));
}

TEST_F(ArchiveFileSystemTest, FoldersMadeWithoutEntriesAreListedAsEmptyFolders) {
    Core::MReference<MFileSystemCWA> archive = NewArchiveFileSystem();
    archive->OpenArchive(MemoryStream(bytes), "cwo");
    // With or without a leading slash the path starts at the root, so these folders all end up
    // under the one "data".
    archive->Command(Core::kMakeFolderCommand, "/data/empty");
    // The folder between is made along the way: "outer" is never asked for by itself.
    archive->Command(Core::kMakeFolderCommand, "data/outer/inner");
    archive->Command(Core::kMakeFolderCommand, "data/full");
    // This entry gives "full" a content after the folder was made, so whether a folder is empty
    // can be settled only later, not when the command arrives.
    Core::MReference<Core::IByteStream> file = archive->OpenStream("data/full/a.txt", "cwo");
    file->Write("abc", 3);
    file->Close();
    archive->CloseArchive();

    Core::MReference<MFileSystemCWA> reader = OpenForReading(bytes);
    // Lists one level only, as pairs of name and attribute; folders below it show up as "d" and
    // are not entered.
    const auto walk = [&](const char* folder) {
        reader->Open(folder, "");
        std::vector<std::pair<std::string, std::string>> entries;
        for (bool more = reader->First(); more; more = reader->Next())
            entries.emplace_back(reader->GetName().view(), reader->GetAttrib().view());
        return entries;
    };
    using Entries = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(walk("data"), (Entries{{"empty", "d"}, {"full", "d"}, {"outer", "d"}}));
    EXPECT_EQ(walk("data/empty"), Entries{});
    EXPECT_EQ(walk("data/outer"), (Entries{{"inner", "d"}}));
    EXPECT_EQ(walk("data/outer/inner"), Entries{});
    EXPECT_EQ(walk("data/full"), (Entries{{"a.txt", ""}}));
    // Neither the folders nor the entries that keep them count as files.
    EXPECT_EQ(ListFiles(*reader), (std::map<std::string, int64_t>{{"data/full/a.txt", 3}}));
    // Only a folder that ended without entries carries the keeping entry.
    const auto keeps = [&](const char* folder) {
        // Asks the index directly, because the walk does not show the reserved name.
        return reader->GetFileFromIndex(Core::MPathString(folder) + Core::MPathString(kReservedFolder)) != nullptr;
    };
    EXPECT_TRUE(keeps("data/empty"));
    EXPECT_TRUE(keeps("data/outer/inner"));
    // A subfolder is content enough: "inner" keeps "outer" in the listing.
    EXPECT_FALSE(keeps("data/outer"));
    EXPECT_FALSE(keeps("data/full"));
    // A reader refuses this command with a failure, unlike an unknown command, which gives empty
    // text.
    EXPECT_NE(FailureText([&] { reader->Command(Core::kMakeFolderCommand, "late"); }).find("opened for reading"),
              std::string::npos);
}

TEST_F(ArchiveFileSystemTest, EncryptionWithoutAPasswordIsRefusedNeverWrittenPlain) {
    Core::MReference<MFileSystemCWA> archive = NewArchiveFileSystem();
    archive->OpenArchive(MemoryStream(bytes), "cwo");
    // Accepted although no password is set, since the password may follow the level. The check
    // therefore waits until something is to be written, in OpenStream or CloseArchive.
    archive->SetEncryption(5);
    EXPECT_NE(FailureText([&] { archive->OpenStream("a.txt", "cwo"); }).find("Encryption needs a password"),
              std::string::npos);
    // Not even an empty archive is finished plain.
    EXPECT_NE(FailureText([&] { archive->CloseArchive(); }).find("Encryption needs a password"), std::string::npos);
}

TEST_F(ArchiveFileSystemTest, EntriesTheIndexCouldNotHoldAreRefusedBeforeWriting) {
    Core::MReference<MFileSystemCWA> archive = NewArchiveFileSystem();
    archive->OpenArchive(MemoryStream(bytes), "cwo");
    const std::string longName(4097, 'n');
    std::string deep;
    // 1100 folders and the "f" make a path of 2201 characters, well short of the 4097 of the long
    // name, and it is refused all the same.
    for (int i = 0; i < 1100; ++i) deep += "d/";
    for (const std::string& path : {longName, deep + "f"})
        EXPECT_NE(FailureText([&] { archive->OpenStream(Core::MPathString(path.c_str()), "cwo"); }).find("Entry name too long"),
                  std::string::npos);
    // The refusals leave the archive usable, and an entry closed without a write still counts as a
    // file.
    Core::MReference<Core::IByteStream> fine = archive->OpenStream("fine.txt", "cwo");
    fine->Close();
    archive->CloseArchive();
    EXPECT_EQ(ListFiles(*OpenForReading(bytes)).size(), 1u);
}

TEST_F(ArchiveFileSystemTest, AnArchiveIsReadOrWrittenNeverBoth) {
    WriteArchive(bytes, {{"a", Bytes(3, 1)}});
    Core::MReference<MFileSystemCWA> reader = OpenForReading(bytes);
    EXPECT_NE(FailureText([&] { reader->OpenStream("b", "cwo"); }).find("Archive opened for reading"), std::string::npos);
    Core::MReference<MFileSystemCWA> writer = NewArchiveFileSystem();
    // The writer gets bytes of its own, as the reader still works on the others.
    writer->OpenArchive(MemoryStream(std::make_shared<Bytes>()), "cwo");
    EXPECT_NE(FailureText([&] { writer->OpenStream("a", "r"); }).find("Archive opened for writing"), std::string::npos);
    // The mode is refused when the archive is opened, before an entry is asked for.
    EXPECT_NE(FailureText([&] { NewArchiveFileSystem()->OpenArchive(MemoryStream(bytes), "rw"); })
                  .find("Archive mode must either read or write"),
              std::string::npos);
}

TEST_F(ArchiveFileSystemTest, ManyCopiesOfTheSameFilesCostLittleMoreThanOne) {
    Tree once;
    // Sizes run from 100000 to 118981 in steps of 999, about 2.19 million bytes in all, and each
    // file has its own seed, so the files of one set are not copies of each other.
    for (int i = 0; i < 20; ++i) once.emplace_back(std::string("f").append(std::to_string(i)), CodecTest::Random(100000 + i * 999, uint32_t(i)));
    Tree copies;
    for (int copy = 0; copy < 10; ++copy)
        for (const auto& [path, content] : once) copies.emplace_back("copy" + std::to_string(copy) + "/" + path, content);
    WriteArchive(bytes, once, {}, 65536);
    const size_t single = bytes->size();
    auto many = std::make_shared<Bytes>();
    WriteArchive(many, copies, {}, 65536);
    // Ten copies may add a tenth at most; stored in full they would take about ten times the
    // space.
    EXPECT_LT(many->size(), single + single / 10) << single << " " << many->size();
    Core::MReference<MFileSystemCWA> reader = OpenForReading(many);
    // Each copy is read back, since a small archive proves nothing if its references do not lead
    // to the right bytes.
    for (const auto& [path, content] : copies) EXPECT_EQ(ReadEntry(*reader, path), content) << path;
}

TEST_F(ArchiveFileSystemTest, SecondCopyIsAReferenceAtCompressionAboveZero) {
    const Bytes same = CodecTest::Random(65536, 3);
    const Tree twice = {{"one", same}, {"two", same}};
    WriteArchive(bytes, twice, {5, 0, ""}, 65536);
    auto plain = std::make_shared<Bytes>();
    WriteArchive(plain, twice, {0, 0, ""}, 65536);
    // Level 0 stores both contents and level 5 only one, so the sizes differ by one content of
    // 65536 bytes, give or take 200 for what surrounds it. The sizes are unsigned, so they become
    // double before the subtraction.
    EXPECT_NEAR(double(plain->size()) - double(bytes->size()), 65536.0, 200.0);
    Core::MReference<MFileSystemCWA> reader = OpenForReading(bytes);
    // "two" is read first: the reference must resolve without "one" having been read before it.
    EXPECT_EQ(ReadEntry(*reader, "two"), same);
    EXPECT_EQ(ReadEntry(*reader, "one"), same);
}

TEST_F(ArchiveFileSystemTest, EntryStreamGathersSmallWritesAndPassesLargeOnes) {
    Core::MReference<MFileSystemCWA> archive = NewArchiveFileSystem();
    archive->OpenArchive(MemoryStream(bytes), "cwo");
    Core::MReference<Core::IByteStream> entry = archive->OpenStream("gathered", "cwo");
    const std::string ten(10, 'g');
    // 5000 writes of 10 bytes make 50000, and each is answered in full.
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(entry->Write(ten.data(), 10), 10);
    entry->Close();
    entry->Close();  // the second Close does nothing
    Core::MReference<Core::IByteStream> large = archive->OpenStream("large", "cwo");
    const Bytes big = CodecTest::Random(100000, 4);
    // One call takes 65536 bytes at most here and says so in its answer. The caller has to send
    // the rest, 100000 - 65536 = 34464 bytes, or it is lost.
    EXPECT_EQ(large->Write(reinterpret_cast<const char*>(big.data()), 100000), 65536);
    EXPECT_EQ(large->Write(reinterpret_cast<const char*>(big.data()) + 65536, 34464), 34464);
    large->Close();
    archive->CloseArchive();
    Core::MReference<MFileSystemCWA> reader = OpenForReading(bytes);
    EXPECT_EQ(ReadEntry(*reader, "gathered", 100), Bytes(50000, 'g'));
    EXPECT_EQ(ReadEntry(*reader, "large", 100000), big);
}
