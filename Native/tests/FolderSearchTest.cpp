// A listing whose entries a looker thread looks at ahead lists exactly what
// the listing's own thread lists alone, and a search ended midway leaves its
// looker to the next one.
#include "FolderSearch.h"
#include "NativeTestSupport.h"
#include "WinFileAPIWrapper.h"

#include "IO/FileAttributes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <tuple>
#include <vector>

namespace {

using Core::MString;

struct Listed {
    std::vector<std::tuple<std::string, int64_t, uint32_t>> entries;
    std::vector<std::string> leftOut;
};

Listed ListAll(const std::string& folder, Core::WorkerThreads* lookers) {
    Listed listed;
    FolderSearch search(MString(folder), &listed.leftOut, lookers);
    EXPECT_TRUE(search.Valid());
    while (search.Next()) listed.entries.emplace_back(search.Name(), search.Size(), search.Attributes());
    return listed;
}

void WriteFile(const std::string& path, size_t size) { std::ofstream(path) << std::string(size, 'x'); }

TEST(FolderSearch, ALookerAheadListsWhatTheListingsThreadListsAlone) {
    NativeTest::Scratch scratch;
    const std::string root = scratch.Path();
    // The entries of every kind come after many plain files, so that the
    // looker has mostly caught up with the listing by then.
    for (int i = 0; i < 2000; ++i) WriteFile(root + "/file " + std::to_string(i), size_t(i % 300));
    WriteFile(root + "/.hidden", 5);
    WriteFile(root + "/z read only", 6);
    ASSERT_EQ(::chmod((root + "/z read only").c_str(), 0444), 0);
    WriteFile(root + "/z archived", 7);
    ASSERT_TRUE(WinFileAPIWrapper::SetFileAttributes(MString(root + "/z archived"), Core::AttribBits("")));
    ASSERT_EQ(::mkdir((root + "/z folder").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("file 111", (root + "/z link to a file").c_str()), 0);
    ASSERT_EQ(::symlink("z folder", (root + "/z link to a folder").c_str()), 0);
    ASSERT_EQ(::symlink("nothing", (root + "/z dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo((root + "/z pipe").c_str(), 0600), 0);

    const Listed alone = ListAll(root, nullptr);
    const std::unique_ptr<Core::WorkerThreads> lookers = FolderSearch::MakeLookers();
    const Listed ahead = ListAll(root, lookers.get());

    ASSERT_EQ(alone.entries.size(), 2005u);  // the links to a folder or to nothing, and the pipe, left out
    EXPECT_EQ(ahead.entries, alone.entries);
    EXPECT_EQ(ahead.leftOut, alone.leftOut);
    EXPECT_EQ(alone.leftOut.size(), 3u);
    const auto entry = [&](const std::string& name) {
        for (const auto& [listedName, size, attributes] : ahead.entries)
            if (listedName == name) return std::make_pair(size, std::string(Core::AttribLetters(attributes).view()));
        return std::make_pair(int64_t{-1}, std::string("missing"));
    };
    EXPECT_EQ(entry("z archived"), std::make_pair(int64_t{7}, std::string("n")));
    EXPECT_EQ(entry("z read only"), std::make_pair(int64_t{6}, std::string("ar")));
    EXPECT_EQ(entry(".hidden"), std::make_pair(int64_t{5}, std::string("ah")));
    EXPECT_EQ(entry("z folder").second, "ad");
    EXPECT_EQ(entry("z link to a file"), std::make_pair(int64_t{111}, std::string("a")));
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads ahead with the rule and answers the names read ahead; every file
// read ahead must come with exactly its bytes, and only once. listed counts
// the entries listed, when given.
std::vector<std::string> ReadAheadOf(const std::string& root, Core::IReadsAhead::Files rule,
                                     size_t* listed = nullptr) {
    const std::unique_ptr<Core::WorkerThreads> lookers = FolderSearch::MakeLookers();
    FolderSearch search(MString(root), nullptr, lookers.get(), rule);
    std::vector<std::string> readAhead;
    while (search.Next()) {
        if (listed != nullptr) ++*listed;
        std::optional<FolderSearch::ReadAhead> read = search.TakeReadAhead();
        EXPECT_FALSE(search.TakeReadAhead().has_value());
        if (!read) continue;
        readAhead.push_back(search.Name());
        EXPECT_EQ(read->bytes, ReadWhole(root + "/" + search.Name())) << search.Name();
        Core::FILETIME written{};
        search.Times(nullptr, nullptr, &written);
        EXPECT_EQ(read->lastWrite.dwLowDateTime, written.dwLowDateTime) << search.Name();
        EXPECT_EQ(read->lastWrite.dwHighDateTime, written.dwHighDateTime) << search.Name();
    }
    return readAhead;
}

TEST(FolderSearch, AFileReadAheadComesWithItsBytesWhenTheRuleTakesItAndItIsSmall) {
    NativeTest::Scratch scratch;
    const std::string root = scratch.Path();
    for (int i = 0; i < 2000; ++i) {
        const std::string path = root + "/file " + std::to_string(i);
        std::ofstream(path) << std::string(size_t(i % 50), char('a' + i % 26)) << i;
        if (i % 2 == 0) {
            ASSERT_TRUE(WinFileAPIWrapper::SetFileAttributes(MString(path), Core::AttribBits("")));
        }
    }
    WriteFile(root + "/large", FolderSearch::kLargestReadAhead + 1);
    ASSERT_EQ(::mkdir((root + "/folder").c_str(), 0755), 0);

    const std::vector<std::string> every = ReadAheadOf(root, Core::IReadsAhead::Files::Every);
    const std::vector<std::string> changed = ReadAheadOf(root, Core::IReadsAhead::Files::Changed);
    EXPECT_FALSE(every.empty());
    for (const std::vector<std::string>* names : {&every, &changed})
        for (const std::string& name : *names) {
            EXPECT_NE(name, "large");
            EXPECT_NE(name, "folder");
        }
    // The changed ones: those with the archive attribute set, the odd ones.
    for (const std::string& name : changed) EXPECT_EQ(std::stoi(name.substr(5)) % 2, 1) << name;
    EXPECT_TRUE(ReadAheadOf(root, Core::IReadsAhead::Files::None).empty());

    // More than may be held at a time: the looker waits for room, and the
    // listing goes on to the end.
    const std::string big = root + "/folder";
    for (int i = 0; i < 48; ++i) WriteFile(big + "/big " + std::to_string(i), FolderSearch::kLargestReadAhead - size_t(i));
    size_t listed = 0;
    EXPECT_LE(ReadAheadOf(big, Core::IReadsAhead::Files::Every, &listed).size(), 48u);
    EXPECT_EQ(listed, 48u);
}

TEST(FolderSearch, ASearchEndedMidwayLeavesItsLookerToTheNext) {
    NativeTest::Scratch scratch;
    const std::string root = scratch.Path();
    for (int i = 0; i < 3000; ++i) WriteFile(root + "/f" + std::to_string(i), 1);
    const std::unique_ptr<Core::WorkerThreads> lookers = FolderSearch::MakeLookers();
    for (int round = 0; round < 5; ++round) {
        FolderSearch search(MString(root), nullptr, lookers.get());
        ASSERT_TRUE(search.Next());
    }
    EXPECT_EQ(ListAll(root, lookers.get()).entries.size(), 3000u);
}

}  // namespace
