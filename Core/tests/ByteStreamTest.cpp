/*
 * Checks the letter codes for file attributes and open modes, first as plain text and then at work
 * in an in-memory file system. The parsing tests walk tables of texts and expected fields and need
 * no file system. The MemStreams tests open streams with the same mode texts and look at what is
 * created, replaced or refused. Their helpers write and read whole small files through OpenStream,
 * so they depend on the modes "cwo" and "r" working.
 */
#include "IO/FileAttributes.h"
#include "IO/IFile.h"
#include "IO/OpenMode.h"
#include "ObjectTestSupport.h"
#include "memfs/MemFSClient.h"

#include <gtest/gtest.h>

#include <string>

using namespace Core;

namespace {

struct LetterCase {
    uint32_t bits;
    const char* letters;
};

}  // namespace

// Each case is checked in both directions, bits to letters and back. The order is fixed but not
// alphabetical: e comes before d.
TEST(AttributeLetters, EachBitHasItsLetterInTableOrder) {
    const LetterCase cases[] = {
        {0x20, "a"},  {0x800, "c"}, {0x4000, "e"}, {0x10, "d"}, {0x2, "h"},
        {0x80, "n"},  {0x1000, "o"}, {0x1, "r"},   {0x4, "s"},  {0x100, "t"},
        {0x20 | 0x2 | 0x1, "ahr"},
        {0x4000 | 0x1000 | 0x800 | 0x100 | 0x80 | 0x20 | 0x10 | 0x4 | 0x2 | 0x1, "acedhnorst"},
        {0, ""},
    };
    for (const LetterCase& c : cases) {
        EXPECT_EQ(std::string(AttribLetters(c.bits).view()), c.letters) << std::hex << c.bits;
        EXPECT_EQ(AttribBits(c.letters), c.bits) << c.letters;
    }
}

TEST(AttributeLetters, TextIsReadInAnyOrderAndForeignBitsAndLettersAreIgnored) {
    EXPECT_EQ(AttribBits("rha"), AttribBits("ahr"));
    // A repeated letter sets its bit once: 0x1 for r, 0x2 for h and 0x20 for a make 0x23.
    EXPECT_EQ(AttribBits("rrhha"), 0x23u);
    // Capitals are not attribute letters, so nothing in this text counts.
    EXPECT_EQ(AttribBits("xyz-AHR 9"), 0u);
    EXPECT_EQ(AttribBits("d!"), 0x10u);
    // Of these four bits only 0x10 has a letter.
    EXPECT_EQ(std::string(AttribLetters(0x8 | 0x40 | 0x10000 | 0x10).view()), "d");
}

// In "w-a-b-c" the first dash ends the main part "w". The rest, "a-b-c", splits once more into "a"
// and "b-c", and the last dash stays in the flags. Two dashes in a row leave the attributes empty,
// as in "r--s".
TEST(OpenModeText, SplitsAtTheFirstDashAndTheRestAtItsFirstDash) {
    struct Case {
        const char* mode;
        const char* main;
        const char* attrib;
        const char* flags;
    } cases[] = {
        {"r", "r", "", ""},           {"cwo", "cwo", "", ""},     {"wa", "wa", "", ""},
        {"cwo-h", "cwo", "h", ""},    {"cwo-hr-td", "cwo", "hr", "td"},
        {"r--s", "r", "", "s"},       {"w-a-b-c", "w", "a", "b-c"}, {"", "", "", ""},
        {"-", "", "", ""},            {"--", "", "", ""},
    };
    for (const Case& c : cases) {
        const OpenMode mode(c.mode);
        EXPECT_EQ(std::string(mode.text.view()), c.mode);
        EXPECT_EQ(std::string(mode.mainLetters.view()), c.main) << c.mode;
        EXPECT_EQ(std::string(mode.attribLetters.view()), c.attrib) << c.mode;
        EXPECT_EQ(std::string(mode.flagLetters.view()), c.flags) << c.mode;
    }
}

TEST(OpenModeText, LettersMeanDifferentThingsInEachPart) {
    // "r", "o" and "d" are main letters and flag letters, "a" and "r" also
    // attribute letters: each part is read on its own.
    const OpenMode flagsOnly("w--rod");
    EXPECT_TRUE(flagsOnly.write);
    EXPECT_FALSE(flagsOnly.read);
    EXPECT_FALSE(flagsOnly.replace);
    EXPECT_FALSE(flagsOnly.folder);
    EXPECT_EQ(flagsOnly.attributes, 0u);
    EXPECT_TRUE(flagsOnly.randomAccess);
    EXPECT_TRUE(flagsOnly.overlapped);
    EXPECT_TRUE(flagsOnly.deleteOnClose);

    const OpenMode attribOnly("cw-ar");
    EXPECT_FALSE(attribOnly.read);
    EXPECT_FALSE(attribOnly.append);
    EXPECT_EQ(attribOnly.attributes, Attrib::Archive | Attrib::ReadOnly);
    EXPECT_FALSE(attribOnly.randomAccess);

    const OpenMode all("rwcoaBd-h-tonrsdb");
    EXPECT_TRUE(all.read && all.write && all.create && all.replace && all.append && all.ownerRights && all.folder);
    // The main part also holds a, r, c, o and d, which are attribute letters too, yet only the h
    // after the dash counts.
    EXPECT_EQ(all.attributes, Attrib::Hidden);
    EXPECT_TRUE(all.writeThrough && all.overlapped && all.noBuffering && all.randomAccess && all.sequentialScan &&
                all.deleteOnClose && all.backupSemantics);
}

// The order of the main letters does not matter. c without o makes a new entry and fails on an
// existing one; o makes or empties the file even without c, so "ow" gives the same results as
// "cwo".
TEST(OpenModeText, CreationRules) {
    struct Case {
        const char* mode;
        bool read, createsMissing, failsIfExists, truncates, appends, createsFolder;
    } cases[] = {
        {"r", true, false, false, false, false, false},
        {"cwo", false, true, false, true, false, false},  // o wins over c
        {"wa", false, false, false, false, true, false},
        {"w", false, false, false, false, false, false},
        {"cw", false, true, true, false, false, false},
        {"ow", false, true, false, true, false, false},
        {"dc", false, true, true, false, false, true},
        {"d", false, false, false, false, false, false},  // d needs c
    };
    for (const Case& c : cases) {
        const OpenMode mode(c.mode);
        EXPECT_EQ(mode.read, c.read) << c.mode;
        EXPECT_EQ(mode.CreatesMissing(), c.createsMissing) << c.mode;
        EXPECT_EQ(mode.FailsIfExists(), c.failsIfExists) << c.mode;
        EXPECT_EQ(mode.replace, c.truncates) << c.mode;
        EXPECT_EQ(mode.append, c.appends) << c.mode;
        EXPECT_EQ(mode.CreatesFolder(), c.createsFolder) << c.mode;
    }
}

// The open modes as the in-memory file system honours them.
namespace {

class MemStreams : public ::testing::Test {
protected:
    void SetUp() override {
        fs = CoreTest::NewMemFS();
        // A fatal failure in SetUp keeps the test body from running, so no test uses an fs that is
        // not valid.
        ASSERT_TRUE(fs.IsValid()) << "File/PMemFS.so did not load";
        fs->Command("reset", "");
    }
    // Whether opening path with mode succeeds.
    bool Opens(const char* path, const char* mode) {
        // The attempt has its real effect on the file system: a successful "cwo" leaves the path
        // there and empty. Only Core's Exception counts as a refusal; anything else fails the
        // test.
        try {
            fs->OpenStream(path, mode);
            return true;
        } catch (const Exception&) {
            return false;
        }
    }
    // Replaces what the path held. The assertion leaves only this helper, so a caller goes on
    // after a failed write.
    void Put(const char* path, const std::string& content) {
        MReference<IByteStream> stream = fs->OpenStream(path, "cwo");
        ASSERT_EQ(stream->Write(content.data(), static_cast<int64_t>(content.size())),
                  static_cast<int64_t>(content.size()));
    }
    // Does a single Read of at most 256 bytes, so contents compared through it have to fit in
    // that.
    std::string Content(const char* path) {
        MReference<IByteStream> stream = fs->OpenStream(path, "r");
        char buffer[256];
        const int64_t n = stream->Read(buffer, sizeof buffer);
        return std::string(buffer, static_cast<size_t>(n));
    }
    MReference<IFileSystem> fs;
};

}  // namespace

// The cases share one file system and their order matters: new.txt is tried with "w" and "r" while
// it is missing, before "cw" makes it.
TEST_F(MemStreams, CreationRulesOfTheMainLetters) {
    Put("old.txt", "old");
    struct Case {
        const char* path;
        const char* mode;
        bool opens;
        const char* contentAfter;  // of the path, when it opens
    } cases[] = {
        {"old.txt", "cwo", true, ""},      // replaced
        {"old.txt", "c", false, nullptr},  // c alone refuses an existing entry
        {"new.txt", "w", false, nullptr},  // w alone needs an existing entry
        {"new.txt", "r", false, nullptr},
        {"new.txt", "cw", true, ""},
        {"a/b/new.txt", "cwo", true, ""},  // c makes the missing parents
        {"x/y/new.txt", "wo", false, nullptr},
    };
    for (const Case& c : cases) {
        // An earlier case may have emptied old.txt, so it is filled again for each one.
        Put("old.txt", "old");
        EXPECT_EQ(Opens(c.path, c.mode), c.opens) << c.path << " " << c.mode;
        // Refused cases have a null contentAfter, which must not be compared with a string.
        if (c.opens) {
            EXPECT_EQ(Content(c.path), c.contentAfter) << c.path << " " << c.mode;
        }
    }
    EXPECT_EQ(CoreTest::FailureText([&] { fs->OpenStream("none.txt", "w"); }),
              "75112578,45937350,Unable to open file (w): 'none.txt'" + CoreTest::LocSuffix());
}

TEST_F(MemStreams, AppendPositionsAtTheEnd) {
    Put("log.txt", "one");
    MReference<IByteStreamSeek> stream = fs->OpenStream("log.txt", "wa");
    // Appending starts after the three bytes already there, so "two" lands behind "one".
    EXPECT_EQ(stream->GetPosition(), 3);
    stream->Write("two", 3);
    stream->Close();
    EXPECT_EQ(Content("log.txt"), "onetwo");
}

TEST_F(MemStreams, ReadAtTheEndSeekAndClose) {
    Put("data.bin", std::string(100, 'x') + "TRAILER");
    MReference<IByteStreamSeek> stream = fs->OpenStream("data.bin", "r");
    // Seek returns the new position from the start: 100 filler bytes and the 7 of "TRAILER" make
    // 107. Reading there gives 0 bytes, not an exception, and does not move the position.
    EXPECT_EQ(stream->Seek(0, 'e'), 107);
    char buffer[16];
    EXPECT_EQ(stream->Read(buffer, sizeof buffer), 0);
    EXPECT_EQ(stream->GetPosition(), 107);
    EXPECT_EQ(stream->Seek(0, 'b'), 0);
    EXPECT_EQ(stream->Seek(-7, 'e'), 100);
    ASSERT_EQ(stream->Read(buffer, 7), 7);
    EXPECT_EQ(std::string(buffer, 7), "TRAILER");
    // The read of 7 bytes from 100 ended at 107, and 3 back from the current position is 104.
    EXPECT_EQ(stream->Seek(-3, 'c'), 104);
    stream->Close();
    // Closing twice is allowed; only a read after it fails.
    stream->Close();
    EXPECT_NE(CoreTest::FailureText([&] { stream->Read(buffer, 1); }).find("Read file closed"), std::string::npos);
}

TEST_F(MemStreams, FileOperationsAndFlags) {
    Put("f.txt", "12345");
    MReference<IByteStream> stream = fs->OpenStream("f.txt", "r");
    // The same open file seen through its other interface, so sizes, attributes and times need no
    // second open.
    MReference<IFile> file = stream;
    EXPECT_EQ(file->GetSize(), 5);
    EXPECT_EQ(std::string(file->GetAttrib().view()), "a");
    file->SetAttrib("rha");
    EXPECT_EQ(std::string(file->GetAttrib().view()), "ahr");
    FILETIME when{123, 456};
    file->SetTimes(nullptr, nullptr, &when);
    FILETIME written{};
    file->GetTimes(nullptr, nullptr, &written);
    EXPECT_EQ(written.dwLowDateTime, 123u);

    // The attribute part is empty, which puts d among the flags: it means delete on close here,
    // not folder. The file is visible until Close.
    MReference<IByteStream> temporary = fs->OpenStream("tmp.txt", "cwo--d");
    EXPECT_TRUE(fs->Exists("tmp.txt"));
    temporary->Close();
    EXPECT_FALSE(fs->Exists("tmp.txt"));

    // As a main letter d stands for a folder, and c makes it along with its missing parent p.
    // Without c, "d" then opens p to list its entries.
    MReference<IByteStream> folder = fs->OpenStream("p/q", "dc");
    EXPECT_TRUE(fs->Exists("p/q"));
    fs->Open("p", "d");
    ASSERT_TRUE(fs->First());
    EXPECT_EQ(std::string(fs->GetName().view()), "q");
}
