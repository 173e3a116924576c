// The registry file system through cwfs on a store of the test's own: values
// of every type listed, read and written as their byte forms, key trees
// copied out and back, and refused writes that leave the store as it was.
#include "CwfsRun.h"
#include "RegistryTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <filesystem>

namespace {

using namespace RegistryTest;
using NativeTest::Cwfs;
using NativeTest::CwfsRun;
using testing::HasSubstr;

class CwfsRegistry : public RegistryFixture {
protected:
    CwfsRun Run(const std::vector<std::string>& args, const NativeTest::CwfsInput& input = {}) {
        return Cwfs(args, scratch.Path(), input);
    }
    // Fills key with a value of every type, an unknown type code included.
    void FillEveryType(const std::string& key) {
        User().SetValue(key, "none", Typed(0, "\x01\x02"));
        User().SetValue(key, "sz", RegistryValue::FromString("abc"));
        User().SetValue(key, "expand", RegistryValue::FromExpandString("%HOME%"));
        // The length is given because the data begins with a zero byte, which would end a plain
        // literal at once.
        User().SetValue(key, "bin", RegistryValue::FromBinary(std::string("\0\xff", 2)));
        // 258 is 0x0102, so its stored bytes 02 01 00 00 reveal a swapped byte order, which a
        // value such as 0 would hide.
        User().SetValue(key, "dword", RegistryValue::FromDword(258));
        User().SetValue(key, "big", Typed(5, std::string("\0\0\1\2", 4)));
        User().SetValue(key, "link", Typed(6, "target"));
        User().SetValue(key, "multi", RegistryValue::FromMultiString({"a", "bc"}));
        User().SetValue(key, "res", Typed(8, "r"));
        User().SetValue(key, "full", Typed(9, "f"));
        User().SetValue(key, "req", Typed(10, "o"));
        User().SetValue(key, "qword", RegistryValue::FromQword(1));
        // No letter belongs to this code, so AttribLetter falls back to 'n', which is also the
        // letter of type 0.
        User().SetValue(key, "odd", Typed(31337, "?"));
    }
    CoreTest::TempFolder scratch;
};

TEST_F(CwfsRegistry, EveryTypeListsReadsAndWritesItsByteForm) {
    FillEveryType("Src");
    User().SetValue("Src", "", RegistryValue::FromString("default"));
    User().CreateKey("Src\\Sub");
    const CwfsRun listed = Run({"ls", "-l", "registry://HKEY_CURRENT_USER/Src"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    // Sizes count the stored data without the four bytes of the type code: "abc" has 3 letters and
    // a zero byte, and the list {"a", "bc"} takes 2 + 3 bytes and a closing zero, 6 in all. The
    // key comes first, then the values in the order they were set, here with the unnamed default
    // value last.
    EXPECT_EQ(listed.out,
              "d\t0\tSub\n" "n\t2\tnone\n" "s\t4\tsz\n" "x\t7\texpand\n" "b\t2\tbin\n" "w\t4\tdword\n"
              "e\t4\tbig\n" "l\t6\tlink\n" "m\t6\tmulti\n" "r\t1\tres\n" "f\t1\tfull\n" "o\t1\treq\n" "q\t8\tqword\n"
              "n\t1\todd\n" "s\t8\t\n");
    const std::optional<Core::Platform::RegistryKeyContent> source = User().ReadKey("Src");
    for (const auto& [name, value] : source->values) {
        if (name.empty()) continue;  // no path names the default value: it reads through the type set "d"
        const CwfsRun read = Run({"cat", "registry://HKEY_CURRENT_USER/Src/" + name});
        ASSERT_EQ(read.status, 0) << name << ": " << read.err;
        EXPECT_EQ(read.out, ByteForm(value.type, value.data)) << name;
        // Dst\New does not exist before the first round, so that write has to create the key and
        // the later ones have to accept it.
        const CwfsRun wrote = Run({"put", "-", "registry://HKEY_CURRENT_USER/Dst/New/" + name}, {read.out});
        ASSERT_EQ(wrote.status, 0) << name << ": " << wrote.err;
        EXPECT_EQ(User().GetValue("Dst\\New", name), value) << name;
    }
}

TEST_F(CwfsRegistry, KeyTreeCopiedOutAndBackIsIdentical) {
    FillEveryType("Tree\\A");
    User().SetValue("Tree\\A\\Deep", "v", RegistryValue::FromDword(7));
    User().CreateKey("Tree\\Empty");
    const CwfsRun out = Run({"cp", "-r", "registry://HKEY_CURRENT_USER/Tree", scratch.Path()});
    ASSERT_EQ(out.status, 0) << out.err;
    // cp -r keeps the source folder's own name below the target, so the tree comes back as
    // Restored\Tree.
    const CwfsRun back = Run({"cp", "-r", scratch / "Tree", "registry://HKEY_CURRENT_USER/Restored"});
    ASSERT_EQ(back.status, 0) << back.err;
    const std::optional<Core::Platform::RegistryKeyContent> original = User().ReadKey("Tree\\A");
    const std::optional<Core::Platform::RegistryKeyContent> copy = User().ReadKey("Restored\\Tree\\A");
    ASSERT_TRUE(copy);
    EXPECT_THAT(copy->values, testing::UnorderedElementsAreArray(original->values));
    EXPECT_THAT(copy->subKeys, testing::ElementsAre("Deep"));
    EXPECT_EQ(User().GetValue("Restored\\Tree\\A\\Deep", "v"), RegistryValue::FromDword(7));
    // A key without values has no file to carry it, so it survives only if the folder itself is
    // copied.
    EXPECT_TRUE(User().KeyExists("Restored\\Tree\\Empty"));
}

TEST_F(CwfsRegistry, UnknownRootsListNothingAndReadingCreatesNothing) {
    User().SetValue("Software", "v", RegistryValue::FromDword(1));
    // Wrong case, a root name that DissectPath does not know, and no root name at all. ls answers
    // 0 with empty output for each, though MFileSystemRegistry::Open refuses hkey_current_user
    // when called directly.
    for (const char* url : {"registry://hkey_current_user", "registry://HKEY_CURRENT_CONFIG", "registry://NOPE/Software"}) {
        const CwfsRun listed = Run({"ls", "-l", url});
        EXPECT_EQ(listed.status, 0) << url << ": " << listed.err;
        EXPECT_EQ(listed.out, "") << url;
    }
    const CwfsRun missing = Run({"cat", "registry://HKEY_CURRENT_USER/Missing/Key/v"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, HasSubstr("HKEY_CURRENT_USER/Missing/Key/v"));
    EXPECT_FALSE(User().KeyExists("Missing"));
}

TEST_F(CwfsRegistry, CreateOnlyRefusesAnExistingValue) {
    User().SetValue("K", "v", RegistryValue::FromDword(1));
    // The refusal hangs on the key, not on the value: mode "c" without "o" turns down a key that
    // exists, so K/v would be refused here even if v were missing. The new bytes hold 2, so an
    // overwrite would show against the stored 1.
    const CwfsRun refused =
        Run({"put", "--mode", "c", "-", "registry://HKEY_CURRENT_USER/K/v"}, {ByteForm(4, std::string("\2\0\0\0", 4))});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr("HKEY_CURRENT_USER/K/v"));
    EXPECT_EQ(User().GetValue("K", "v"), RegistryValue::FromDword(1));
}

TEST_F(CwfsRegistry, MachineHiveWriteRefusedToAnOrdinaryUserLeavesTheValue) {
    // Root's capabilities override file permissions, so the refusal shows only in a run that has
    // given them up.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop capabilities from";
    Machine().SetValue("SOFTWARE\\Test", "v", RegistryValue::FromDword(1));
    // Another owner's hive, as /etc/cairnstow/registry is to a user.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Machine().Folder()))
        ASSERT_EQ(::chown(entry.path().c_str(), 65534, 65534), 0);
    // The iterator visits what lies below the folder but not the folder itself.
    ASSERT_EQ(::chown(Machine().Folder().c_str(), 65534, 65534), 0);
    const CwfsRun refused = Run({"put", "-", "registry://HKEY_LOCAL_MACHINE/SOFTWARE/Test/v"},
                                {ByteForm(4, std::string("\2\0\0\0", 4)), true});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr("18845546,"));
    EXPECT_THAT(refused.err, HasSubstr("Permission denied"));
    EXPECT_EQ(Machine().GetValue("SOFTWARE\\Test", "v"), RegistryValue::FromDword(1));
}

}  // namespace
