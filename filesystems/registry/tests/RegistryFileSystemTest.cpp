// The registry file system in this process: roots and paths, listings,
// existence, deletion and the value streams with their byte forms.
#include "MFileSystemRegistry.h"
#include "MRegistryValueStream.h"
#include "RegistryPath.h"
#include "RegistryTestSupport.h"

#include "Object/MReference.h"

#include <gmock/gmock.h>

#include <vector>

namespace {

using namespace RegistryTest;
using Core::MPathString;
using Core::MReference;
using Core::MString;
using testing::HasSubstr;

struct Listed {
    std::string attrib;
    int64_t size;
    std::string name;
    bool operator==(const Listed&) const = default;
};

// Gives an empty list both for a path that Open refuses and for a key without entries. A test that
// has to tell the two apart calls Open itself.
std::vector<Listed> List(const char* path) {
    MFileSystemRegistry fs;
    std::vector<Listed> entries;
    if (fs.Open(MPathString(path), MString("")) != 0) return entries;
    for (bool more = fs.First(); more; more = fs.Next())
        entries.push_back({std::string(fs.GetAttrib().view()), fs.GetSize(), std::string(fs.GetName().view())});
    return entries;
}

// Reads with requests of at most piece bytes until Read answers 0. A negative answer ends the loop
// too, so a failing read shows as missing bytes in the result.
std::string ReadAll(MFileSystemRegistry& fs, const char* path, int64_t piece) {
    MReference<Core::IByteStream> in = fs.OpenStream(MPathString(path), MString("r"));
    std::string bytes(static_cast<size_t>(piece), '\0');
    std::string all;
    for (int64_t got; (got = in->Read(bytes.data(), piece)) > 0;) all.append(bytes, 0, static_cast<size_t>(got));
    return all;
}

// Closes explicitly because a failure raised by Close reaches the caller, whereas the implicit
// Close of the last handle only logs it. The pieces are handed over one by one, so the caller
// chooses where the byte form is cut.
void Write(MFileSystemRegistry& fs, const char* path, const char* mode, const std::vector<std::string>& pieces) {
    MReference<Core::IByteStream> out = fs.OpenStream(MPathString(path), MString(mode));
    for (const std::string& piece : pieces) out->Write(piece.data(), static_cast<int64_t>(piece.size()));
    out->Close();
}

struct RootCase {
    const char* name;
    const char* path;
    const char* root;  // "" for none
    const char* subkey;
};

class RegistryPaths : public testing::TestWithParam<RootCase> {};

TEST_P(RegistryPaths, SplitIntoRootAndSubkey) {
    const RegistryPath place = DissectPath(MPathString(GetParam().path));
    EXPECT_EQ(place.root ? place.root->Name() : "", GetParam().root);
    EXPECT_EQ(place.subkey, GetParam().subkey);
}

// The rows without a root leave DissectPath in different ways: LowerCase and CurrentConfig match
// no name of its list, while HKEY_USERSX does start with HKEY_USERS but has an X where the
// separator has to be. The function at the end names each case after its row.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryPaths,
    testing::Values(RootCase{"RootAlone", "HKEY_LOCAL_MACHINE", "HKEY_LOCAL_MACHINE", ""},
                    RootCase{"KeysBelowRoot", "HKEY_LOCAL_MACHINE/SOFTWARE/X", "HKEY_LOCAL_MACHINE", "SOFTWARE\\X"},
                    RootCase{"SchemeAndBackslashes", "registry://HKEY_CURRENT_USER\\Software", "HKEY_CURRENT_USER", "Software"},
                    RootCase{"ClassesRoot", "HKEY_CLASSES_ROOT/.txt", "HKEY_CLASSES_ROOT", ".txt"},
                    RootCase{"UsersList", "HKEY_USERS", "HKEY_USERS", ""},
                    RootCase{"PerformanceData", "HKEY_PERFORMANCE_DATA/a", "HKEY_PERFORMANCE_DATA", "a"},
                    RootCase{"DynData", "HKEY_DYN_DATA", "HKEY_DYN_DATA", ""},
                    RootCase{"LowerCase", "hkey_current_user/Software", "", ""},
                    RootCase{"CurrentConfig", "HKEY_CURRENT_CONFIG/System", "", ""},
                    RootCase{"LongerFirstLevel", "HKEY_USERSX/a", "", ""},
                    RootCase{"Empty", "", "", ""}),
    [](const testing::TestParamInfo<RootCase>& info) { return std::string(info.param.name); });

TEST(RegistryLetters, EveryTypeCodeHasItsLetterAndDescription) {
    // Written out here a second time instead of derived from the table, so a letter moved in the
    // table shows. The position is the type code: 4 is 'w' and 11, the last, is 'q'.
    const std::string letters = "nsxbwelmrfoq";
    for (uint32_t type = 0; type < letters.size(); ++type) EXPECT_EQ(AttribLetter(type), letters[type]) << type;
    EXPECT_EQ(AttribLetter(kKeyType), 'd');
    // The first code past the table, then the largest one: both must take the fallback of the
    // bound check and not index the table.
    EXPECT_EQ(AttribLetter(12), 'n');
    EXPECT_EQ(AttribLetter(0xFFFFFFFF), 'n');
    EXPECT_STREQ(GetAttribName('d'), "Directory");
    EXPECT_STREQ(GetAttribName('q'), "64 Bit Number");
    EXPECT_STREQ(GetAttribName('z'), "None");
}

using RegistryListing = RegistryFixture;

TEST_F(RegistryListing, KeysFirstThenValuesWithLettersAndSizes) {
    User().CreateKey("T\\Sub");
    User().SetValue("T", "", RegistryValue::FromString("default"));
    User().SetValue("T", "dw", RegistryValue::FromDword(258));
    User().SetValue("T", "qw", RegistryValue::FromQword(1));
    User().SetValue("T", "odd", Typed(77, "xyz"));
    // Sizes leave out the type code: "default" is 7 letters and a zero byte. Type 77 has no letter
    // of its own, so "xyz" is listed as 'n' with size 3. The default value was set first and
    // stands first among the values.
    const std::vector<Listed> expected{{"d", 0, "Sub"}, {"s", 8, ""}, {"w", 4, "dw"}, {"q", 8, "qw"}, {"n", 3, "odd"}};
    EXPECT_EQ(List("HKEY_CURRENT_USER/T"), expected);
    MFileSystemRegistry fs;
    ASSERT_EQ(fs.Open(MPathString("HKEY_CURRENT_USER/T"), MString("")), 0);
    EXPECT_EQ(std::string(fs.GetPath().view()), "HKEY_CURRENT_USER/T");
    EXPECT_EQ(std::string(fs.GetName().view()), "Sub");  // Open makes the first entry current
    while (fs.Next()) {
    }
    EXPECT_FALSE(fs.Next());
    EXPECT_EQ(std::string(fs.GetName().view()), "");
}

TEST_F(RegistryListing, RootsWithoutKeysOfTheirOwn) {
    User().SetValue("Software", "v", RegistryValue::FromDword(1));
    // HKEY_CLASSES_ROOT shows SOFTWARE\Classes of the machine hive, so .txt appears as a key of
    // that root. Its own default value lies a level deeper and is not listed.
    Machine().SetValue("SOFTWARE\\Classes\\.txt", "", RegistryValue::FromString("txtfile"));
    EXPECT_EQ(List("HKEY_CLASSES_ROOT"), (std::vector<Listed>{{"d", 0, ".txt"}}));
    const std::vector<Listed> users = List("HKEY_USERS");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].attrib, "d");
    // The name of the user's entry is not fixed by the test, so it is taken from the listing;
    // below it the keys of the current user's hive appear.
    EXPECT_EQ(List(("HKEY_USERS/" + users[0].name).c_str()), (std::vector<Listed>{{"d", 0, "Software"}}));
    EXPECT_TRUE(List("HKEY_DYN_DATA").empty());
    EXPECT_NE(MFileSystemRegistry().Open(MPathString("hkey_current_user"), MString("")), 0);
    EXPECT_NE(MFileSystemRegistry().Open(MPathString("HKEY_CURRENT_USER/Missing"), MString("")), 0);
}

TEST_F(RegistryListing, NamesWithSeparatorsAreSkippedAndLogged) {
    // The store accepts such names, but within a path a/b would be taken for the key a and the
    // value b, so no path could lead back to the value.
    User().SetValue("T", "a/b", RegistryValue::FromDword(1));
    User().SetValue("T", "c\\d", RegistryValue::FromDword(2));
    User().SetValue("T", "plain", RegistryValue::FromDword(3));
    EXPECT_EQ(List("HKEY_CURRENT_USER/T"), (std::vector<Listed>{{"w", 4, "plain"}}));
    EXPECT_THAT(Log(), HasSubstr("\"a/b\""));
    EXPECT_THAT(Log(), HasSubstr("\"c\\\\d\""));  // the log doubles a backslash
}

TEST_F(RegistryListing, ExistsAndDelete) {
    User().SetValue("T\\Sub", "v", RegistryValue::FromDword(1));
    User().SetValue("T", "w", RegistryValue::FromDword(1));
    MFileSystemRegistry fs;
    EXPECT_TRUE(fs.Exists(MPathString("HKEY_CURRENT_USER/T")));
    EXPECT_TRUE(fs.Exists(MPathString("HKEY_CURRENT_USER/T/Sub/v")));
    EXPECT_FALSE(fs.Exists(MPathString("HKEY_CURRENT_USER/w")));  // a value right below a root
    EXPECT_FALSE(fs.Exists(MPathString("HKEY_CURRENT_USER/T/none")));
    EXPECT_EQ(fs.Delete(MPathString("HKEY_CURRENT_USER/T/w")), 0);
    EXPECT_FALSE(User().GetValue("T", "w"));
    EXPECT_EQ(fs.Delete(MPathString("HKEY_CURRENT_USER/T")), 0);  // with its subkeys and values
    EXPECT_FALSE(User().KeyExists("T"));
    EXPECT_EQ(fs.Delete(MPathString("HKEY_CURRENT_USER/T")), -1);
    EXPECT_EQ(fs.Delete(MPathString("HKEY_CURRENT_USER")), -1);
    EXPECT_EQ(fs.Delete(MPathString("nothing/x")), -1);
}

using RegistryStreams = RegistryFixture;

TEST_F(RegistryStreams, ReadTheByteFormInAnyPieces) {
    User().SetValue("T", "dw", RegistryValue::FromDword(258));
    User().SetValue("T", "sz", RegistryValue::FromString("abc"));
    User().SetValue("T", "bin", RegistryValue::FromBinary(""));
    // A type code outside the table must read unchanged; 4242 is 0x1092, so the form begins 92 10
    // 00 00.
    User().SetValue("T", "", Typed(4242, std::string("\0\1", 2)));
    MFileSystemRegistry fs;
    const std::string dword("\x04\0\0\0\x02\x01\0\0", 8);
    EXPECT_EQ(ReadAll(fs, "HKEY_CURRENT_USER/T/dw", 100), dword);
    // One byte per call takes eight reads and a ninth that answers 0, across the border between
    // type code and data.
    EXPECT_EQ(ReadAll(fs, "HKEY_CURRENT_USER/T/dw", 1), dword);
    EXPECT_EQ(ReadAll(fs, "HKEY_CURRENT_USER/T/sz", 3), std::string("\x01\0\0\0abc\0", 8));
    // Empty data still leaves the type code, so the form is four bytes and not none.
    EXPECT_EQ(ReadAll(fs, "HKEY_CURRENT_USER/T/bin", 9), std::string("\x03\0\0\0", 4));
    // The key's default value through the type set "d".
    MReference<Core::IByteStream> in = fs.OpenStream(MPathString("HKEY_CURRENT_USER/T"), MString("r-d"));
    char bytes[16];
    ASSERT_EQ(in->Read(bytes, sizeof bytes), 6);
    EXPECT_EQ(std::string(bytes, 6), ByteForm(4242, std::string("\0\1", 2)));
}

TEST_F(RegistryStreams, ReadingChangesNothing) {
    MFileSystemRegistry fs;
    EXPECT_THAT(FailureText([&] { fs.OpenStream(MPathString("HKEY_CURRENT_USER/Missing/v"), MString("r")); }),
                HasSubstr("HKEY_CURRENT_USER/Missing/v"));
    EXPECT_THAT(FailureText([&] { fs.OpenStream(MPathString("HKEY_CURRENT_USER/Missing"), MString("r-d")); }),
                HasSubstr("HKEY_CURRENT_USER/Missing"));
    EXPECT_FALSE(User().KeyExists("Missing"));
    EXPECT_FALSE(std::filesystem::exists(User().FilePath()));
}

TEST_F(RegistryStreams, WrittenPiecesGiveTheValueOfOneWrite) {
    MFileSystemRegistry fs;
    const std::string form = ByteForm(7, std::string("one\0two\0\0", 9));
    // The 13 bytes are cut after 2 and after 7, so the first cut splits the type code and the
    // second piece holds its end along with "one". The key is missing here but exists for the next
    // write, which "o" lets pass.
    Write(fs, "HKEY_CURRENT_USER/New/Key/multi", "cwo", {form.substr(0, 2), form.substr(2, 5), form.substr(7)});
    Write(fs, "HKEY_CURRENT_USER/New/Key/whole", "cwo", {form});
    EXPECT_EQ(User().GetValue("New\\Key", "multi"), Typed(7, std::string("one\0two\0\0", 9)));
    EXPECT_EQ(User().GetValue("New\\Key", "multi"), User().GetValue("New\\Key", "whole"));
    EXPECT_EQ(ReadAll(fs, "HKEY_CURRENT_USER/New/Key/multi", 4096), form);
    Write(fs, "HKEY_CURRENT_USER/New/Key/whole", "cwo", {ByteForm(4, std::string("\1\0\0\0", 4))});  // "o" replaces
    EXPECT_EQ(User().GetValue("New\\Key", "whole"), RegistryValue::FromDword(1));
}

TEST_F(RegistryStreams, ShortOrRefusedWritesStoreNothing) {
    MFileSystemRegistry fs;
    User().SetValue("T", "v", RegistryValue::FromDword(5));
    // No bytes at all, then one byte fewer than a type code needs. "cwo" would replace the value,
    // so the length alone is the reason for the refusal.
    for (const std::string& bytes : {std::string(), std::string("\x04\0\0", 3)}) {
        MReference<Core::IByteStream> out = fs.OpenStream(MPathString("HKEY_CURRENT_USER/T/v"), MString("cwo"));
        out->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
        EXPECT_THAT(FailureText([&] { out->Close(); }), testing::StartsWith("18845546,"));
    }
    EXPECT_EQ(User().GetValue("T", "v"), RegistryValue::FromDword(5));
    // "c" without "o" refuses an existing key; "w" alone a missing value.
    EXPECT_THAT(FailureText([&] { fs.OpenStream(MPathString("HKEY_CURRENT_USER/T/v"), MString("c")); }),
                HasSubstr("HKEY_CURRENT_USER/T/v"));
    // Opening succeeds as the key T exists; the missing value is noticed when Close goes to the
    // store.
    MReference<Core::IByteStream> out = fs.OpenStream(MPathString("HKEY_CURRENT_USER/T/none"), MString("w"));
    const std::string form = ByteForm(4, std::string("\1\0\0\0", 4));
    out->Write(form.data(), 8);
    EXPECT_THAT(FailureText([&] { out->Close(); }), HasSubstr("does not exist"));
    EXPECT_FALSE(User().GetValue("T", "none"));
    // Nothing below the roots that hold no keys.
    EXPECT_THAT(FailureText([&] { fs.OpenStream(MPathString("HKEY_DYN_DATA/K/v"), MString("cwo")); }),
                HasSubstr("HKEY_DYN_DATA"));
    // A subkey of one level gives ValueParts no key, so the stream is set up with an empty key
    // path and raises.
    EXPECT_THAT(FailureText([&] { fs.OpenStream(MPathString("HKEY_CURRENT_USER/v"), MString("cwo")); }),
                HasSubstr("'iPath' is empty"));
    EXPECT_THAT(FailureText([&] { fs.OpenStream(MPathString("nothing/K/v"), MString("cwo")); }),
                HasSubstr("'iPath' is empty"));  // no root, so no key path either
}

TEST_F(RegistryStreams, FolderModeCreatesTheKeyItself) {
    MFileSystemRegistry fs;
    // Nothing is written and Close still succeeds, unlike that of a value stream, which needs at
    // least four bytes. Opening alone creates the key, along with A above it.
    fs.OpenStream(MPathString("HKEY_CURRENT_USER/A/B"), MString("dc"))->Close();
    fs.OpenStream(MPathString("HKEY_CURRENT_USER/A/B"), MString("dc"))->Close();  // an existing key is fine
    EXPECT_TRUE(User().KeyExists("A\\B"));
    EXPECT_EQ(User().ReadKey("A\\B")->values.size(), 0u);
}

}  // namespace
