// New files written behind: once asked to, the local file system hands a
// new file put in place to writer threads of its own, and whatever follows
// still finds it whole; a file the writers cannot make is written at once
// the ordinary way, and its failure comes back in the order of the files.
#include "NativeTestSupport.h"
#include "OpenFileSystem.h"

#include "IO/IWritesBehind.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using Core::IFileSystem;
using Core::MReference;
using Core::MString;
using NativeTest::P;
using testing::HasSubstr;

// A file system that writes behind.
struct Behind {
    MReference<IFileSystem> fs = Cwfs::OpenFileSystem(Core::MURLString("file://"));
    Core::IWritesBehind& behind = *dynamic_cast<Core::IWritesBehind*>(fs.GetObject());
    Behind() { behind.WriteBehind(); }

    // Writes text to path as a restore does (a look whether it is there, a
    // keeping open, written in pieces, closed, put in place).
    void Restore(const std::string& path, const std::string& text) {
        ASSERT_FALSE(fs->Exists(P(path))) << path;
        MReference<Core::IByteStream> out = fs->OpenStream(P(path), MString("cwok"));
        for (size_t done = 0; done < text.size(); done += 65536)
            out->Write(text.data() + done, int64_t(std::min<size_t>(65536, text.size() - done)));
        out->Close();
        ASSERT_EQ(fs->Command(MString(Core::kAwaitsPlaceCommand), MString(path.c_str())), MString("1"));
        ASSERT_EQ(fs->Command(MString(Core::kPutInPlaceCommand), MString(path.c_str())), MString("1"));
    }
};

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

class WrittenBehind : public ::testing::TestWithParam<bool> {};

TEST_P(WrittenBehind, FilesPutInPlaceComeWholeAndWhatFollowsFindsThem) {
    NativeTest::Scratch scratch;
    Behind target;
    if (GetParam()) target.fs->Command(MString(Core::kConfineWritesCommand), MString(scratch.Path().c_str()));
    // Many small files over a few folders, an empty one, and one too large
    // to be handed over, which is written while its bytes come.
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 300; ++i) {
        // Appended piece by piece: `"d" + std::to_string(...)` draws a false
        // -Wstringop-overflow from GCC 12 in optimised builds.
        std::string name(1, 'd');
        name += std::to_string(i % 7);
        name += "/f";
        name += std::to_string(i);
        files.emplace_back(scratch / name, std::string(size_t(i * 131 % 70000), char('a' + i % 26)));
    }
    files.emplace_back(scratch / "d1/large", std::string(3 << 20, 'L'));
    for (const auto& [path, text] : files) target.Restore(path, text);

    // A look at a file and a listing of a folder wait for what they show;
    // in the folders the writes made, a name not written is not there.
    EXPECT_TRUE(target.fs->Exists(P(files[299].first)));
    EXPECT_FALSE(target.fs->Exists(P(scratch / "d3/never written")));
    std::set<std::string> listed;
    target.fs->Open(P(scratch / "d0"), MString(""));
    for (bool more = target.fs->First(); more; more = target.fs->Next()) listed.insert(std::string(target.fs->GetName().view()));
    EXPECT_EQ(listed, Names(scratch / "d0"));

    EXPECT_TRUE(target.behind.TakeWriteFailures(true).empty());
    // Once settled, what others put there is seen again.
    NativeTest::WriteFile(scratch / "d3/someone else's", "theirs");
    EXPECT_TRUE(target.fs->Exists(P(scratch / "d3/someone else's")));
    std::filesystem::remove(scratch / "d3/someone else's");
    std::set<std::string> expected[7];
    for (const auto& [path, text] : files) {
        EXPECT_EQ(CoreTest::ReadFile(path), text) << path;
        expected[std::filesystem::path(path).parent_path().filename().string()[1] - '0'].insert(
            std::filesystem::path(path).filename().string());
    }
    for (int folder = 0; folder < 7; ++folder)  // nothing hidden left beside them
        EXPECT_EQ(Names(scratch / ("d" + std::to_string(folder))), expected[folder]);
}

// Asked for while the writers are at work or once they are done, the
// failures come back in the order of the files all the same.
TEST(WrittenBehind, FilesTheWritersCannotMakeFailAsAtOnceAndInTheirOrder) {
    for (const bool wait : {false, true}) {
        NativeTest::Scratch scratch;
        const std::string root = scratch / "restored";
        std::filesystem::create_directories(root + "/good");
        std::filesystem::create_directories(scratch / "outside");
        std::filesystem::create_directory_symlink(scratch / "outside", root + "/link");
        Behind target;
        target.fs->Command(MString(Core::kConfineWritesCommand), MString(root.c_str()));
        for (const char* name : {"good/1", "link/2", "good/3", "link/4", "good/5"})
            target.Restore(root + "/" + name, name);

        std::vector<Core::IWritesBehind::Failure> failures = target.behind.TakeWriteFailures(wait);
        for (Core::IWritesBehind::Failure& later : target.behind.TakeWriteFailures(true)) failures.push_back(later);
        ASSERT_EQ(failures.size(), 2u) << wait;
        EXPECT_EQ(failures[0].path, MString((root + "/link/2").c_str()));
        EXPECT_EQ(failures[1].path, MString((root + "/link/4").c_str()));
        for (const Core::IWritesBehind::Failure& failure : failures)
            EXPECT_THAT(failure.message, HasSubstr("Symbolic link in the way: " + root + "/link"));
        EXPECT_TRUE(target.behind.TakeWriteFailures(true).empty());
        EXPECT_TRUE(std::filesystem::is_empty(scratch / "outside"));
        for (const char* name : {"good/1", "good/3", "good/5"}) EXPECT_EQ(CoreTest::ReadFile(root + "/" + name), name);
    }
}

INSTANTIATE_TEST_SUITE_P(Writes, WrittenBehind, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Confined" : "Anywhere");
                         });

}  // namespace
