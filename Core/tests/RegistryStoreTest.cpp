/*
 * Checks a registry kept in text files: the byte form of values, the form of the file, name
 * matching, order, file modes, concurrent writers, damaged files and refused writes. The fixture
 * points the registry folder variable at a temporary folder before it makes the machine and user
 * stores, which keeps the tests off the real hives. Stores in one process share a copy of each
 * hive, so a test that must prove what reached the disk reads through FreshCopy. The helper
 * program plays the other process or the user without rights.
 */
#include "Platform/RegistryStore.h"

#include "Platform/ProcessLauncher.h"
#include "FailureText.h"
#include "PlatformTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

using namespace Core::Platform;
using CoreTest::FailureText;
using CoreTest::HelperPath;
using CoreTest::ModeOf;
using CoreTest::ReadFile;
using CoreTest::ScopedEnvironment;
using CoreTest::TempFolder;
using CoreTest::WriteFile;

namespace {

using Values = std::vector<std::pair<std::string, RegistryValue>>;

class RegistryStoreTest : public ::testing::Test {
protected:
    // Damage reports go to a folder of this test, where Log() reads them.
    void SetUp() override { Core::SetLogDir(logs.Path().c_str()); }
    // Runs before the members are destroyed, so the log folder is changed while logs still exists.
    void TearDown() override { Core::SetLogDir(""); }

    // A store that reads the hive file anew: a copy in a folder that the
    // process-wide copy of hives has never seen.
    RegistryStore FreshCopy(RegistryHive hive) {
        // Must be the subfolder the store itself uses for this hive, or the copy would not be
        // found.
        const std::string part = hive == RegistryHive::LocalMachine ? "/machine" : "/user";
        // The count goes up with every call, so no path is used twice within a test and no earlier
        // copy can answer for it.
        const std::string target = copies.Path() + "/" + std::to_string(++copyCount);
        std::filesystem::create_directories(target + part);
        std::filesystem::copy_file(RegistryStore(hive).FilePath(), target + part + "/hive.reg");
        // The store must be made while the variable points at the copy. The return value is built
        // before moved goes out of scope and puts the old folder back.
        const ScopedEnvironment moved("CAIRNSTOW_REGISTRY_DIR", target.c_str());
        return RegistryStore(hive);
    }

    std::string Log() const { return ReadFile(logs / "errors.log"); }

    TempFolder folder;
    TempFolder copies;
    TempFolder logs;
    int copyCount = 0;
    // Members are made in the order they are declared: the folder has to exist before the variable
    // names it, and the variable has to be set before the two stores are made. Destruction runs
    // the other way round.
    ScopedEnvironment registryDir{"CAIRNSTOW_REGISTRY_DIR", folder.Path().c_str()};
    RegistryStore machine{RegistryHive::LocalMachine};
    RegistryStore user{RegistryHive::CurrentUser};
};

}  // namespace

TEST(RegistryValue, HasTheRegistrysByteFormsAndTypedReaders) {
    // A string's data includes its closing zero, so "abc" takes four bytes.
    EXPECT_EQ(RegistryValue::FromString("abc"), (RegistryValue{RegistryType::String, std::string("abc\0", 4)}));
    // Numbers are stored with the low byte first: 258 is 0x0102, so the bytes are 02 01 00 00.
    EXPECT_EQ(RegistryValue::FromDword(258), (RegistryValue{RegistryType::Dword, std::string("\x02\x01\0\0", 4)}));
    EXPECT_EQ(RegistryValue::FromQword(1).data, std::string("\x01\0\0\0\0\0\0\0", 8));
    // Each string ends with a zero and one more zero ends the list, six bytes in all here. An
    // empty list is just that last zero.
    EXPECT_EQ(RegistryValue::FromMultiString({"a", "bc"}).data, std::string("a\0bc\0\0", 6));
    EXPECT_EQ(RegistryValue::FromMultiString({}).data, std::string("\0", 1));
    EXPECT_EQ(RegistryValue::FromBinary("").data, "");

    EXPECT_EQ(RegistryValue::FromString("x").AsString(), "x");
    EXPECT_EQ(RegistryValue::FromExpandString("%HOME%/x").AsString(), "%HOME%/x");
    // Reading stops at the first zero, whatever follows it.
    EXPECT_EQ((RegistryValue{RegistryType::String, std::string("ab\0cd\0", 6)}).AsString(), "ab");
    EXPECT_EQ(RegistryValue::FromMultiString({"a", "bc"}).AsMultiString(), (std::vector<std::string>{"a", "bc"}));
    EXPECT_EQ(RegistryValue::FromDword(0xFFFFFFFFu).AsDword(), 0xFFFFFFFFu);
    // The same number as above with its bytes the other way round: the reader goes by the type, so
    // both forms give 258.
    EXPECT_EQ((RegistryValue{RegistryType::DwordBigEndian, std::string("\0\0\x01\x02", 4)}).AsDword(), 258u);
    EXPECT_EQ(RegistryValue::FromQword(0x0102030405060708ull).AsQword(), 0x0102030405060708ull);

    // The readers convert nothing. A number is not turned into text, a dword is not widened to a
    // qword, and three bytes are not a dword even when the type says so.
    EXPECT_THROW(RegistryValue::FromDword(1).AsString(), Core::Exception);
    EXPECT_THROW(RegistryValue::FromString("1").AsDword(), Core::Exception);
    EXPECT_THROW((RegistryValue{RegistryType::Dword, "abc"}).AsDword(), Core::Exception);
    EXPECT_THROW(RegistryValue::FromDword(1).AsQword(), Core::Exception);
    EXPECT_THROW(RegistryValue::FromString("a").AsMultiString(), Core::Exception);
    // Inside the list an empty string would look like the closing zero and cut the list short, so
    // it is refused when the value is made.
    EXPECT_THROW(RegistryValue::FromMultiString({"a", ""}), Core::Exception);
}

TEST_F(RegistryStoreTest, EveryValueTypeSurvivesTheFile) {
    std::string allBytes;
    // All 256 byte values, zero included, so a byte that the file form can't carry would show.
    for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
    const Values values = {
        {"String", RegistryValue::FromString("plain text")},
        {"Expand", RegistryValue::FromExpandString("%HOME%/x")},
        {"Multi", RegistryValue::FromMultiString({"a", "b c", "\"%\n"})},
        {"EmptyMulti", RegistryValue::FromMultiString({})},
        {"Dword", RegistryValue::FromDword(0xFFFFFFFFu)},
        {"Qword", RegistryValue::FromQword(0xFFFFFFFFFFFFFFFFull)},
        {"Binary", RegistryValue::FromBinary(allBytes)},
        {"EmptyBinary", RegistryValue::FromBinary("")},
        {"BigEndian", {RegistryType::DwordBigEndian, std::string("\0\0\x01\x02", 4)}},
        {"Link", {RegistryType::Link, "l\0i\0"}},
        {"None", {RegistryType::None, ""}},
        {"OddType", {0x12345678u, allBytes}},
        // Data whose shape does not fit its type keeps its bytes as well.
        {"InnerZero", {RegistryType::String, std::string("a\0b\0", 4)}},
        {"Unterminated", {RegistryType::String, "abc"}},
        {"EmptyString", {RegistryType::ExpandString, ""}},
        {"OpenMulti", {RegistryType::MultiString, std::string("a\0b", 3)}},
        {"ShortDword", {RegistryType::Dword, "abc"}},
        {"ShortQword", {RegistryType::Qword, "abcd"}},
    };
    for (const auto& [name, value] : values) machine.SetValue("SOFTWARE\\Types", name, value);

    // The first store may answer from the copy in memory; only the second proves that the file
    // holds the same.
    for (const RegistryStore& store : {machine, FreshCopy(RegistryHive::LocalMachine)}) {
        const std::optional<RegistryKeyContent> content = store.ReadKey("SOFTWARE\\Types");
        ASSERT_TRUE(content.has_value());
        // Compares the whole list, so names and their order must survive along with types and
        // bytes.
        EXPECT_EQ(content->values, values);
        EXPECT_EQ(store.GetValue("SOFTWARE\\Types", "Binary"), RegistryValue::FromBinary(allBytes));
    }
}

TEST_F(RegistryStoreTest, TheFileIsReadableText) {
    machine.SetValue("SOFTWARE\\Quillmere\\Cairnstow2", "ApplicationData",
                     RegistryValue::FromString("/var/lib/Morvane/Cairnstow/2"));
    machine.SetValue("SOFTWARE\\Quillmere\\Cairnstow2", "DeleteUserDataOnUninstall", RegistryValue::FromDword(1));
    // An empty path is the root key and an empty name its default value. It is set third here but
    // written first, since the root comes before all other keys.
    machine.SetValue("", "", RegistryValue::FromString("root default"));
    // The key is spelled differently, yet it lands under the [SOFTWARE] made earlier, because
    // names match without regard to case.
    machine.SetValue("Software\\Other", "List", RegistryValue::FromMultiString({"a", "b c"}));
    machine.SetValue("SOFTWARE\\Quillmere\\Cairnstow2", "Blob", RegistryValue::FromBinary("\x01\xff"));
    machine.SetValue("SOFTWARE\\Quillmere\\Cairnstow2", "Big", RegistryValue::FromQword(1ull << 40));
    // Type 9 has no word of its own in the file, so its number is written along with the bytes in
    // hex.
    machine.SetValue("SOFTWARE\\Other", "Odd", {9, "\x0a"});
    machine.CreateKey("Empty");
    // Each key is followed by its subkeys in the order they were made, and parents that were never
    // set get a line too. Numbers are decimal, so 1 << 40 reads 1099511627776, while binary data
    // has two hex digits a byte.
    EXPECT_EQ(ReadFile(machine.FilePath()),
              "cairnstow-registry 1\n"
              "[]\n"
              "\"\" = sz \"root default\"\n"
              "[SOFTWARE]\n"
              "[SOFTWARE\\Quillmere]\n"
              "[SOFTWARE\\Quillmere\\Cairnstow2]\n"
              "\"ApplicationData\" = sz \"/var/lib/Morvane/Cairnstow/2\"\n"
              "\"DeleteUserDataOnUninstall\" = dword 1\n"
              "\"Blob\" = binary 01ff\n"
              "\"Big\" = qword 1099511627776\n"
              "[SOFTWARE\\Other]\n"
              "\"List\" = multi_sz \"a\" \"b c\"\n"
              "\"Odd\" = hex(9) 0a\n"
              "[Empty]\n");
}

TEST_F(RegistryStoreTest, NoNameOrTextCanBreakTheFile) {
    // The percent sign starts an escape in the file, so "%41" must come back as three characters
    // and not as "A". Among the byte sequences are some that are not valid UTF-8: one cut short
    // (E2 82), a surrogate (ED A0 80) and a code point above U+10FFFF (F4 90 80 80).
    const std::vector<std::string> nasty = {
        "line\nbreak", "cr\rlf", "quote\"d", "100%", "%41", "[bracket]", "a]b", "= equals", "#hash", "  blanks  ",
        "\t", std::string("zero\0byte", 9), "\x01\x7f", "\xff\xfe invalid", "\xC3\xA9t\xC3\xA9", "\xE2\x82",
        "\xED\xA0\x80", "\xF4\x90\x80\x80", "back\\slash",
    };
    int i = 0;
    for (const std::string& text : nasty) {
        // The number keeps the keys apart. A backslash would split the name into two keys, so that
        // text is replaced by x: the last entry, at index 18, uses K\x18.
        const std::string key = "K\\" + (text.find('\\') == std::string::npos ? text : "x") + std::to_string(i++);
        // A string value ends at its first zero, so the text that holds one is stored only as
        // binary data. Its key and value names still carry the zero byte.
        if (text.find('\0') == std::string::npos) machine.SetValue(key, text, RegistryValue::FromString(text));
        machine.SetValue(key, text + "+", RegistryValue::FromBinary(text));
    }
    const RegistryStore copy = FreshCopy(RegistryHive::LocalMachine);
    EXPECT_EQ(copy.ReadKey("K")->subKeys, machine.ReadKey("K")->subKeys);
    // Starts again at 0 so that the second loop builds the same key names as the first.
    i = 0;
    for (const std::string& text : nasty) {
        const std::string key = "K\\" + (text.find('\\') == std::string::npos ? text : "x") + std::to_string(i++);
        EXPECT_EQ(copy.ReadKey(key)->values, machine.ReadKey(key)->values) << key;
        if (text.find('\0') == std::string::npos) {
            EXPECT_EQ(copy.GetValue(key, text)->AsString(), text);
        }
    }
    // Every line holds only printable text and well-formed UTF-8.
    const std::string file = ReadFile(machine.FilePath());
    // The cast matters where char is signed: bytes of UTF-8 letters would otherwise be negative
    // and fail the comparison.
    for (const char c : file) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
    // 0x7f lies above 0x20 and so passes the loop, though it is a control character too.
    EXPECT_EQ(file.find('\x7f'), std::string::npos);
    EXPECT_EQ(file.find('\xff'), std::string::npos);
    EXPECT_EQ(file.find("\xED\xA0"), std::string::npos);
}

TEST_F(RegistryStoreTest, NamesKeepTheirCaseAndMatchIgnoringIt) {
    machine.SetValue("Software\\Quillmere", "Name", RegistryValue::FromString("1"));
    EXPECT_EQ(machine.GetValue("SOFTWARE\\QUILLMERE", "NAME"), RegistryValue::FromString("1"));
    EXPECT_TRUE(machine.KeyExists("software\\quillmere"));

    // Writing under another spelling changes the value but keeps the names as first written. The
    // checks below find one key and one value, still called "Name", now holding "2".
    machine.SetValue("SOFTWARE\\quillmere", "NAME", RegistryValue::FromString("2"));
    machine.CreateKey("software\\QUILLMERE\\Sub");
    EXPECT_EQ(machine.ReadKey("")->subKeys, (std::vector<std::string>{"Software"}));
    EXPECT_EQ(machine.ReadKey("Software")->subKeys, (std::vector<std::string>{"Quillmere"}));
    const std::optional<RegistryKeyContent> key = machine.ReadKey("Software\\Quillmere");
    EXPECT_EQ(key->subKeys, (std::vector<std::string>{"Sub"}));
    EXPECT_EQ(key->values, (Values{{"Name", RegistryValue::FromString("2")}}));

    // Only ASCII letters fold; other bytes compare exactly.
    machine.SetValue("K", "\xC3\x89", RegistryValue::FromDword(1));
    // The two names are a capital and a small accented e, which stay different names.
    EXPECT_FALSE(machine.GetValue("K", "\xC3\xA9").has_value());
    EXPECT_FALSE(machine.GetValue("K", "missing").has_value());
    EXPECT_FALSE(machine.GetValue("Missing", "x").has_value());
    // Asking for something absent gives an empty result, not an exception.
    EXPECT_FALSE(machine.ReadKey("Missing").has_value());
}

TEST_F(RegistryStoreTest, EnumerationKeepsTheOrderOfMaking) {
    const std::vector<std::string> names = {"zeta", "alpha", "Mid"};
    for (size_t i = 0; i < names.size(); ++i) {
        user.CreateKey("Order\\" + names[i]);
        user.SetValue("Order", names[i], RegistryValue::FromDword(static_cast<uint32_t>(i)));
    }
    EXPECT_EQ(FreshCopy(RegistryHive::CurrentUser).ReadKey("Order")->subKeys, names);

    // Deleting ignores case as well: this removes "alpha".
    EXPECT_TRUE(user.DeleteKey("Order\\ALPHA"));
    EXPECT_TRUE(user.DeleteValue("Order", "alpha"));
    // False means there was nothing to delete, be it the value or, below, the key itself.
    EXPECT_FALSE(user.DeleteValue("Order", "alpha"));
    EXPECT_FALSE(user.DeleteValue("Nowhere", "alpha"));
    // A name that was deleted loses its old place. The order zeta, alpha, Mid becomes zeta, Mid,
    // alpha, for values and for subkeys.
    user.SetValue("Order", "alpha", RegistryValue::FromDword(9));
    user.CreateKey("Order\\alpha");
    user.SetValue("Order", "zeta", RegistryValue::FromDword(7));  // a changed value keeps its place

    for (const RegistryStore& store : {user, FreshCopy(RegistryHive::CurrentUser)}) {
        const std::optional<RegistryKeyContent> order = store.ReadKey("Order");
        EXPECT_EQ(order->subKeys, (std::vector<std::string>{"zeta", "Mid", "alpha"}));
        EXPECT_EQ(order->values, (Values{{"zeta", RegistryValue::FromDword(7)},
                                         {"Mid", RegistryValue::FromDword(2)},
                                         {"alpha", RegistryValue::FromDword(9)}}));
    }
}

TEST_F(RegistryStoreTest, KeyPathsAndDeletingTrees) {
    // One backslash at either end is ignored, and missing parents are made on the way.
    user.CreateKey("\\Tree\\a\\b\\c\\");
    EXPECT_TRUE(user.KeyExists("Tree\\a\\b\\c"));
    EXPECT_TRUE(user.KeyExists(""));
    user.SetValue("Tree\\a\\b", "v", RegistryValue::FromDword(1));
    // Takes everything below the key with it, here b, c and the value v, but leaves the parent.
    EXPECT_TRUE(user.DeleteKey("tree\\A"));
    EXPECT_FALSE(user.KeyExists("Tree\\a\\b"));
    EXPECT_FALSE(user.GetValue("Tree\\a\\b", "v").has_value());
    EXPECT_TRUE(user.KeyExists("Tree"));
    EXPECT_FALSE(user.DeleteKey("Tree\\a"));
    EXPECT_FALSE(user.DeleteKey("No\\Such"));

    // The root can't be deleted, nor when it is written as a lone backslash, which means the same
    // empty path.
    EXPECT_THROW(user.DeleteKey(""), Core::Exception);
    EXPECT_THROW(user.DeleteKey("\\"), Core::Exception);
    // Two backslashes in a row enclose an empty key name, which is an error even for a mere
    // question such as KeyExists below.
    EXPECT_THROW(user.CreateKey("a\\\\b"), Core::Exception);
    EXPECT_THROW(user.KeyExists("\\\\\\"), Core::Exception);
}

TEST_F(RegistryStoreTest, HivesLiveInTheirFoldersWithTheirModes) {
    machine.SetValue("K", "v", RegistryValue::FromDword(1));
    user.SetValue("K", "v", RegistryValue::FromDword(2));
    EXPECT_EQ(machine.FilePath(), folder / "machine/hive.reg");
    EXPECT_EQ(user.FilePath(), folder / "user/hive.reg");
    // Everyone may read the machine's hive but only its owner may write it; the user's hive is
    // closed to others altogether.
    EXPECT_EQ(ModeOf(folder / "machine"), 0755u);
    EXPECT_EQ(ModeOf(machine.FilePath()), 0644u);
    EXPECT_EQ(ModeOf(folder / "user"), 0700u);
    EXPECT_EQ(ModeOf(user.FilePath()), 0600u);
    // Both hives hold the same key and name, so each store must answer from its own file.
    EXPECT_EQ(machine.GetValue("K", "v")->AsDword(), 1u);
    EXPECT_EQ(user.GetValue("K", "v")->AsDword(), 2u);

    const ScopedEnvironment noOverride("CAIRNSTOW_REGISTRY_DIR", nullptr);
    // Only the folder's name is asked for from here on, so the real registry is neither read nor
    // written.
    EXPECT_EQ(RegistryStore(RegistryHive::LocalMachine).Folder(), "/etc/cairnstow/registry");
    {
        const ScopedEnvironment config("XDG_CONFIG_HOME", "/cfg");
        EXPECT_EQ(RegistryStore(RegistryHive::CurrentUser).Folder(), "/cfg/cairnstow/registry");
    }
    // A relative path in this variable is ignored, as the XDG rules demand, and the folder is
    // built from HOME instead.
    const ScopedEnvironment noConfig("XDG_CONFIG_HOME", "relative/ignored");
    const ScopedEnvironment home("HOME", "/home/ann");
    EXPECT_EQ(RegistryStore(RegistryHive::CurrentUser).Folder(), "/home/ann/.config/cairnstow/registry");
}

// Two helpers and a thread of this process write to one key at the same time. A writer that saved
// its own older copy of the hive, without first taking in what others had written, would wipe out
// their values.
TEST_F(RegistryStoreTest, WritersInTwoProcessesLoseNothing) {
    user.SetValue("Test", "before", RegistryValue::FromDword(0));
    EXPECT_TRUE(user.GetValue("Test", "before").has_value());  // this process now holds a copy of the hive
    constexpr int kCount = 30;
    ChildProcess a = ChildProcess::Start({HelperPath(), "registry-writes", "u", "Test", "A", std::to_string(kCount)});
    ChildProcess b = ChildProcess::Start({HelperPath(), "registry-writes", "u", "Test", "B", std::to_string(kCount)});
    // Shares the store object with this thread and the hive with both helpers, so writers must be
    // kept apart between threads as well as between processes.
    std::thread inProcess([&] {
        for (int i = 0; i < kCount; ++i)
            user.SetValue("Test", std::string("C").append(std::to_string(i)), RegistryValue::FromDword(static_cast<uint32_t>(i)));
    });
    EXPECT_EQ(a.Wait(), 0);
    EXPECT_EQ(b.Wait(), 0);
    // The result is read only after all three writers are done.
    inProcess.join();

    std::set<std::string> names;
    const std::optional<RegistryKeyContent> test = user.ReadKey("Test");
    for (const auto& [name, value] : test->values) names.insert(name);
    // Thirty names from each of three writers and "before" make 91.
    EXPECT_EQ(names.size(), 3u * kCount + 1);
    for (const char* prefix : {"A", "B", "C"})
        for (int i = 0; i < kCount; ++i) EXPECT_TRUE(names.count(prefix + std::to_string(i))) << prefix << i;
    EXPECT_EQ(user.GetValue("Test", "B7"), RegistryValue::FromDword(7));
}

TEST_F(RegistryStoreTest, ADamagedHiveIsReportedAndNeverWrittenOver) {
    const struct {
        std::string text;
        int line;
    } cases[] = {
        {"cairnstow-registry 1\n[A]\n\"x\" = dword banana\n", 3},
        {"cairnstow-registry 1\n[A]\n\"x\" = dword 4294967296\n", 3},
        {"garbage\n", 1},
        {std::string("\0\x01 junk", 7), 1},
        {"cairnstow-registry 2\n[A]\n", 1},
        {"cairnstow-registry 1\n[A]\n\"x\" = sz \"abc\n", 3},
        {"cairnstow-registry 1\n\"x\" = dword 1\n", 2},
        {"cairnstow-registry 1\n[A]\n\"x\" = dword 1\n\"X\" = dword 2\n", 4},
        {"cairnstow-registry 1\n[A\\\\B]\n", 2},
        {"cairnstow-registry 1\n[A\n", 2},
        {"cairnstow-registry 1\n[A]\n\"x\" = binary 0g\n", 3},
        {"cairnstow-registry 1\n[A]\n\"x\" = binary 012\n", 3},
        {"cairnstow-registry 1\n[A]\n\"x%zz\" = dword 1\n", 3},
        {"cairnstow-registry 1\n[A]\n\"x\" = float 1\n", 3},
        {"cairnstow-registry 1\n[A]\n\"x\" = multi_sz \"a\" \"\"\n", 3},
        {"cairnstow-registry 1\n[A]\n\"x\" dword 1\n", 3},
        {"cairnstow-registry 1\n[A]\nstray\n", 3},
    };
    std::filesystem::create_directories(folder / "machine");
    for (const auto& c : cases) {
        // Written behind the store's back, so on every round the store has to notice that the file
        // has changed.
        WriteFile(machine.FilePath(), c.text);
        const std::string where = machine.FilePath() + ", line " + std::to_string(c.line) + ": ";
        EXPECT_NE(FailureText([&] { machine.GetValue("A", "x"); }).find(where), std::string::npos) << c.text;
        // The application data path comes from the machine's hive, so the damage must surface here
        // too instead of passing for a missing value.
        EXPECT_NE(FailureText([&] { Core::GetAppDataPath(); }).find(where), std::string::npos) << c.text;
        // Writing must fail as reading does: saving what could be understood would destroy the
        // rest. The comparison of the file below shows that no byte changed.
        EXPECT_NE(FailureText([&] { machine.SetValue("A", "y", RegistryValue::FromDword(1)); }).find(where),
                  std::string::npos)
            << c.text;
        EXPECT_THROW(machine.DeleteKey("A"), Core::Exception);
        EXPECT_THROW(machine.CreateKey("New"), Core::Exception);
        EXPECT_EQ(ReadFile(machine.FilePath()), c.text);
        // The log carries the same file and line as the exception.
        EXPECT_NE(Log().find("Registry store is damaged and is left as it is until repaired: " + where),
                  std::string::npos)
            << c.text;
    }
}

TEST_F(RegistryStoreTest, HandEditsThatKeepTheFormAreRead) {
    std::filesystem::create_directories(folder / "machine");
    // Comments and empty lines may even stand before the header; blanks around names and signs,
    // and either kind of line end, do no harm.
    WriteFile(machine.FilePath(),
              "# edited by hand\r\n"
              "\r\n"
              "cairnstow-registry 1\r\n"
              "  [A\\B]   \r\n"
              "\"x\"=dword 5\t\r\n"
              "[A]\n"
              "  # a note\n"
              "\"y\"   =   sz   \"t\"\n"
              "[a\\C]\n"
              "[a\\b]\n"
              "\"z\" = multi_sz\n");
    // B comes first although [A\B] stands before [A] and returns as [a\b]. A key named twice is
    // one key, so below it holds both x and z.
    EXPECT_EQ(machine.ReadKey("A")->subKeys, (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(machine.ReadKey("A")->values, (Values{{"y", RegistryValue::FromString("t")}}));
    EXPECT_EQ(machine.ReadKey("A\\B")->values,
              (Values{{"x", RegistryValue::FromDword(5)}, {"z", RegistryValue::FromMultiString({})}}));

    WriteFile(machine.FilePath(), "");  // an empty file is an empty hive
    // The store must drop what it read before and follow the file, in which A no longer exists.
    EXPECT_FALSE(machine.KeyExists("A"));
    machine.SetValue("A", "x", RegistryValue::FromDword(1));
    EXPECT_EQ(machine.GetValue("A", "x"), RegistryValue::FromDword(1));
}

TEST_F(RegistryStoreTest, AWriteThisUserMayNotMakeIsRefusedAsDenied) {
    machine.SetValue("SOFTWARE\\Quillmere\\Cairnstow2", "kept", RegistryValue::FromDword(1));
    const std::string before = ReadFile(machine.FilePath());
    // Mode bits do not stop root, so then the helper has to give up its rights. For any other
    // user, taking write permission from the folder and the lock file is enough.
    if (::geteuid() == 0) {
        // The helper drops to an unprivileged account; it must reach the hive.
        ::chmod(folder.Path().c_str(), 0755);
    } else {
        ::chmod((folder / "machine").c_str(), 0555);
        ::chmod((folder / "machine/hive.lock").c_str(), 0444);
    }
    // The helper makes the attempts and reports by its exit code; 0 means they were refused as
    // expected.
    EXPECT_EQ(RunAndWait({HelperPath(), "registry-denied", "SOFTWARE\\Quillmere\\Cairnstow2"}), 0);
    EXPECT_EQ(ReadFile(machine.FilePath()), before);
    ::chmod((folder / "machine").c_str(), 0755);
}

TEST_F(RegistryStoreTest, AppDataPathIsTheMachinesApplicationDataValue) {
    // Without a value the answer is empty, not an error. The same holds below while the key has
    // only another value.
    EXPECT_EQ(Core::GetAppDataPath(), "");
    machine.SetValue("SOFTWARE\\Quillmere\\Cairnstow2", "Other", RegistryValue::FromDword(1));
    EXPECT_EQ(Core::GetAppDataPath(), "");
    user.SetValue("SOFTWARE\\Quillmere\\Cairnstow2", "ApplicationData", RegistryValue::FromString("/user"));
    // The user's hive is not asked, so a value there can't redirect the machine's path.
    EXPECT_EQ(Core::GetAppDataPath(), "");
    machine.SetValue("software\\quillmere\\cairnstow2", "applicationdata", RegistryValue::FromString("/data"));
    EXPECT_EQ(Core::GetAppDataPath(), "/data");
    // The value may be of the expandable type as well as a plain string.
    machine.SetValue("SOFTWARE\\Quillmere\\Cairnstow2", "ApplicationData", RegistryValue::FromExpandString("/x"));
    EXPECT_EQ(Core::GetAppDataPath(), "/x");
}
