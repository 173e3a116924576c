// The template language as one table of texts and what they evaluate to,
// over a test registry store, a test XDG configuration, a folder holding
// 2.10, 10 and 9 and a node with constants; and the logged reasons.
#include "CatalogueEvaluator.h"
#include "LinkcatTestSupport.h"
#include "LinuxLocations.h"

#include "ScopedEnvironment.h"

#include "Platform/RegistryStore.h"

#include <sys/stat.h>

#include <gmock/gmock.h>

#include <filesystem>

namespace {

using Core::Platform::RegistryHive;
using Core::Platform::RegistryStore;
using Core::Platform::RegistryValue;
using testing::HasSubstr;

// One row of the table. The name becomes part of the test's name, so it must be unique and hold
// only letters and digits.
struct EvaluationCase {
    const char* name;
    std::string input;
    int code;
    std::string output;        // when code is 0; "$HOME" and "$ABOVE_HOME" stand for those folders
    std::string logged = "";  // a text the error log holds afterwards
};

// The folders the cases name, made once for the whole suite.
struct Places {
    // Must stay the first member: the paths below are built from it, and members are initialised
    // in the order of declaration.
    CoreTest::TempFolder root;
    std::string listed = root / "listed";
    std::string config = root / "config";
    std::string bin = root / "bin";
    Places() {
        std::filesystem::create_directories(listed);
        // The three names sort differently by number and by text. As numbers 10 is the highest and
        // 2.10 the lowest; as text "9" is the highest and "10" the lowest, since "1" comes before
        // "2". The four listing cases can thus tell the two orders apart.
        for (const char* name : {"2.10", "10", "9"}) CoreTest::WriteFile(listed + "/" + name, "");
        std::filesystem::create_directories(config);
        // Names the documents folder alone, so that the desktop case has to fall back to
        // $HOME/Desktop. "$HOME" goes into the file literally and is put in by whoever reads it.
        CoreTest::WriteFile(config + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
        std::filesystem::create_directories(bin);
        CoreTest::WriteFile(bin + "/cwtool", "");
        ::chmod((bin + "/cwtool").c_str(), 0755);
    }
};

// Made at the first call, because Cases() needs the paths while the parameters are built, before a
// fixture exists. The object is not deleted, so the paths in the table and in the fixtures stay
// the same for the whole run.
Places& TestPlaces() {
    static Places* places = new Places;
    return *places;
}

// GoogleTest finds this by its name and prints a failing parameter with it, in place of the raw
// bytes of the struct.
void PrintTo(const EvaluationCase& given, std::ostream* out) { *out << given.name; }

// The expected text with the folders of the test's home put in.
std::string Expected(std::string text) {
    const std::string home = LinuxLocations::HomeFolder();
    // Replaces the first occurrence of each token. With the home /home/u, "$ABOVE_HOME" becomes
    // /home and "$HOME/Papers" becomes /home/u/Papers. The order of the two does not matter, as
    // "$HOME" is no part of "$ABOVE_HOME".
    for (const auto& [token, folder] : {std::pair<std::string, std::string>{"$ABOVE_HOME", std::filesystem::path(home).parent_path().string()},
                                        std::pair<std::string, std::string>{"$HOME", home}})
        if (const size_t at = text.find(token); at != std::string::npos) text.replace(at, token.size(), folder);
    return text;
}

std::vector<EvaluationCase> Cases() {
    const Places& at = TestPlaces();
    const std::string user = LinuxLocations::LoginName();
    const std::string listed = "file://" + at.listed + "/";
    const std::string listedOut = "file:\\\\" + at.listed + "/";
    // Rows with a code other than 0 leave the output empty here, as the test then compares with
    // its own marker text. Both CSIDL spellings, 0x1a and 26, are the same number and must give
    // the same folder. A group that fails does not always fail the text: an unknown environment
    // name and an unknown program put in nothing and still answer 0, while a missing constant
    // answers 2.
    return {
        {"PlainTextWithSlashes", "a//b", 0, "a\\\\b"},
        {"GroupWithoutDotStays", "x{nodot}y", 0, "x{nodot}y"},
        {"EmptyText", "", 1, ""},
        {"UnclosedBrace", "a{env.userfiles", 3, ""},
        {"UnknownPrefix", "{other.x}", 4, ""},
        {"UnknownEnvironmentNameIsEmpty", "a{env.nosuch}b", 0, "ab",
         "Invalid Reference to Unknown LinkCatalog Environment Variable [nosuch]"},
        {"UserFiles", "{ENV.UserFiles}", 0, "$HOME"},
        {"DocSettingsIsTheFolderAboveHome", "{env.docsettings}", 0, "$ABOVE_HOME"},
        {"LogonUserName", "{env.logonusername}", 0, user},
        {"ActiveComputerName", "{env.activecomputername}", 0, LinuxLocations::HostName()},
        {"Constant", "{constant.base}/x", 0, "/base/x"},
        {"ConstantOfAnAncestor", "{constant.top}", 0, "from the top"},
        {"MissingConstant", "{constant.none}", 2, "", "Unable to find Constant [none]"},
        {"SelfReferringConstantIsBounded", "{constant.loop}", 3, "", "Substitution stopped after 64 groups"},
        {"SubstitutedTextIsEvaluatedAgain", "{constant.indirect}", 0, "/base/x"},
        {"HighestValueName", listed + "{@GetHighestValueName}", 0, listedOut + "10"},
        {"LowestValueName", listed + "{@GetLowestValueName}", 0, listedOut + "2.10"},
        {"HighestName", listed + "{@GetHighestName}", 0, listedOut + "9"},
        {"LowestName", listed + "{@GetLowestName}", 0, listedOut + "10"},
        {"ListingWithoutUrlFails", "nourl{@GetHighestName}", 1, "", "Evaluation Function [GetHighestName()] failed"},
        {"UnknownFunction", "{@Nope(1)}", 1, "", "Unable to find Evaluation Function [Nope]"},
        {"CsidlInHex", "{@GetCSIDL(0x1a)}", 0, at.config},
        {"CsidlInDecimal", "{@GetCSIDL(26)}", 0, at.config},
        {"CsidlDocumentsFromUserDirs", "{@GetCSIDL(5)}", 0, "$HOME/Papers"},
        {"CsidlDesktopWhereUserDirsSayNothing", "{@GetCSIDL(0)}", 0, "$HOME/Desktop"},
        {"CsidlWithoutArgument", "{@GetCSIDL()}", 1, ""},
        {"CsidlWithoutLinuxFolder", "{@GetCSIDL(6)}", 1, "", "Error 2 trying to access registry [" + user +
         "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]"},
        {"CsidlOutsideTheTable", "{@GetCSIDL(77)}", 1, "", "Unable to lookup CS_IDL [77] using SID [" + user + "]"},
        {"AppPathFromPath", "{@GetAppPath(cwtool)}/x", 0, at.bin + "/x"},
        {"AppPathFromStoreCutsSeparators", "{@GetAppPath(stored)}", 0, "/opt/stored"},
        {"AppPathOfUnknownProgramLeavesText", "[{@GetAppPath(nosuchtool)}]", 0, "[]"},
        {"RegistryGroupOfCurrentUser", "{*registry://HKEY_CURRENT_USER\\Software\\Test\\Dir}/sub", 0, "/user/dir/sub"},
        {"RegistryGroupWithoutPrefix", "{*HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\Folder}", 1, "",
         "Lookup Failed with reason 1"},
        {"RegistryGroupOfMissingValue", "{*registry://HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\None}", 2, "",
         "Registry lookup for [SOFTWARE\\TestNone] failed with reason 2"},
        {"RegistryGroupOfMissingKey", "{*registry://HKEY_LOCAL_MACHINE\\SOFTWARE\\Nope\\v}", 2, "",
         "Error 2 trying to access registry [SOFTWARE\\Nope]"},
        {"RegistryGroupOfInvalidRoot", "{*registry://HKEY_BOGUS\\x\\v}", 2, "",
         "Registry lookup for invalid key [HKEY_BOGUS\\x\\v]"},
        {"FinalLookup", "*registry://HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\Folder", 0, "/machine/folder"},
        {"FinalLookupFailed", "*registry://HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\None", 8, ""},
        {"FinalLookupWithoutPrefix", "*HKEY_LOCAL_MACHINE\\SOFTWARE", 0, "HKEY_LOCAL_MACHINE\\SOFTWARE",
         "Invalid Lookup [HKEY_LOCAL_MACHINE\\SOFTWARE]"},
        {"FinalLookupOfAnEmptyValueFails", "*registry://HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\Empty", 8, ""},
    };
}

// Each row gets a fresh fixture, with its own store values, tree and function table.
class Evaluation : public LinkcatTest::CatalogueTest, public testing::WithParamInterface<EvaluationCase> {
protected:
    // The variables are set in the initialisers, before the body runs and before anything is
    // evaluated. The bin folder leads $PATH, so cwtool is found there.
    Evaluation()
        : config("XDG_CONFIG_HOME", TestPlaces().config.c_str()),
          path("PATH", (TestPlaces().bin + ":/usr/bin:/bin").c_str()) {
        RegistryStore machine(RegistryHive::LocalMachine);
        machine.SetValue("SOFTWARE\\Test", "Folder", RegistryValue::FromString("/machine/folder"));
        // A value that exists but is empty: the final lookup must answer 8 for it, just as for a
        // missing value.
        machine.SetValue("SOFTWARE\\Test", "Empty", RegistryValue::FromString(""));
        // The value ends in a backslash and a semicolon, which must be cut to give /opt/stored. No
        // file of this name is put into the bin folder, so the store has to give the answer.
        machine.SetValue("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\stored", "Path",
                         RegistryValue::FromString("/opt/stored\\;"));
        // Read through HKEY_CURRENT_USER; the "/sub" after the group stays, giving /user/dir/sub.
        RegistryStore(RegistryHive::CurrentUser)
            .SetValue("Software\\Test", "Dir", RegistryValue::FromString("/user/dir"));
        // The cases are evaluated at the link, not at this folder. The constant "top" is set here
        // alone, so finding it proves that the search climbs to the parent.
        top = tree.AddTop(CatalogueEntry(CatalogueEntry::kDir));
        top->item.AddConstant("top", {Core::MString("top"), Core::MString(""), Core::MString("from the top")});
        node = top->AddChild(CatalogueEntry(CatalogueEntry::kLink));
        node->item.AddConstant("base", {Core::MString("base"), Core::MString(""), Core::MString("/base")});
        // Its text is the group that asks for it, so each substitution brings the same group back.
        // Evaluation has to stop by its limit, which the case sees as code 3 and "stopped after 64
        // groups".
        node->item.AddConstant("loop", {Core::MString("loop"), Core::MString(""), Core::MString("{constant.loop}")});
        // Needs two rounds: the group gives "{constant.base}/x", which is evaluated again and
        // gives "/base/x".
        node->item.AddConstant("indirect",
                               {Core::MString("indirect"), Core::MString(""), Core::MString("{constant.base}/x")});
        // Fills the table that the context points to, in which the "{@...}" groups of the cases
        // find their functions.
        RegisterEvaluationFunctions(functions);
    }

    CoreTest::ScopedEnvironment config;
    CoreTest::ScopedEnvironment path;
    CatalogueTree tree;
    // Both pointers lead into tree, which owns the nodes; they must not be deleted here.
    CatalogueNode* top;
    CatalogueNode* node;
    EvaluationFunctions functions;
};

TEST_P(Evaluation, GivesItsCodeOutputAndReason) {
    const EvaluationCase& given = GetParam();
    // A marker that shows whether a failed evaluation wrote to the output; it must not.
    std::string output = "untouched";
    // The login name is used as the user, so that the cases can expect it in the logged key paths
    // and in "{env.logonusername}".
    const EvaluationContext context{node, LinuxLocations::LoginName(), &functions, 7};
    EXPECT_EQ(Evaluate(context, given.input, output), given.code) << ErrorLog();
    EXPECT_EQ(output, given.code == 0 ? Expected(given.output) : "untouched");
    // A row without a log text leaves the log unchecked, so a line it does not expect goes
    // unnoticed.
    if (!given.logged.empty()) {
        EXPECT_THAT(ErrorLog(), HasSubstr(given.logged));
    }
}

// The last argument names each test after its row, where the default would be a running number.
INSTANTIATE_TEST_SUITE_P(Texts, Evaluation, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<EvaluationCase>& info) { return info.param.name; });

class EvaluatorLookups : public LinkcatTest::CatalogueTest {};

// Without a node the answer comes before the missing function table matters; even plain text,
// which needs no lookup, is refused.
TEST_F(EvaluatorLookups, NoNodeAnswersNotFound) {
    std::string output;
    EXPECT_EQ(Evaluate(EvaluationContext{nullptr, "u", nullptr, 1}, "text", output), EvaluationCode::kNotFound);
}

// A name that cannot be resolved comes back unchanged, so the caller always has some user to go on
// with.
TEST_F(EvaluatorLookups, ResolvingTheLoginNameKeepsItAndAnUnknownUserStays) {
    const std::string user = LinuxLocations::LoginName();
    EXPECT_EQ(ResolveUser(user), user);
    EXPECT_EQ(ResolveUser("S-1-5-21-1"), "S-1-5-21-1");
}

}  // namespace
