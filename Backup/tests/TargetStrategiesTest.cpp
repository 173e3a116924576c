/*
 * Checks which strategies a target's settings select, and where the restore-to strategies place an
 * entry. The choice tests hand a node to the two Make functions and compare the class of the
 * result, or the start of the error text, with a table. The path tests call the strategies
 * directly with a target folder, a source folder and an entry name, and fix both the path that is
 * built and the names that are refused. MRestoreToOriginal also works from a LocationMap passed by
 * pointer, so the map has to be alive while the strategy is used.
 */
#include "FailureText.h"
#include "JobNode.h"
#include "MReplaceAll.h"
#include "MReplaceMissing.h"
#include "MReplaceOlder.h"
#include "MRestoreToAlternate.h"
#include "MRestoreToOriginal.h"
#include "MRestoreToSingle.h"
#include "ReservedFolder.h"
#include "RunFlags.h"
#include "TargetStrategies.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <typeinfo>

namespace {

using Core::MPathString;
using CoreTest::FailureText;

// A target node with the given settings; an empty text leaves one out.
NodeRef Target(const char* targetType, const char* replace) {
    JobNodeRef target(new JobNode("001", NodeRef()));
    if (*targetType) target->AddNode("TargetType", targetType);
    if (*replace) target->AddNode("Replace", replace);
    return NodeRef(target);
}

// What f answers, or the error text it raises.
template <class F>
std::string ResultOrFailure(F f) {
    std::string result;
    // FailureText hands back only the error text, so the answer of f leaves the lambda through the
    // captured result.
    const std::string failure = FailureText([&] { result = f(); });
    return failure == "<no failure>" ? result : failure;
}

// typeid on a reference to a polymorphic object gives its real class, which the strategy interface
// hides. The comparison is exact: an object of a class derived from one of these would give
// "other".
template <class Ref>
std::string ClassOf(const Ref& strategy) {
    const auto& object = *strategy;
    if (typeid(object) == typeid(MRestoreToOriginal)) return "Original";
    if (typeid(object) == typeid(MRestoreToSingle)) return "Single";
    if (typeid(object) == typeid(MRestoreToAlternate)) return "Alternate";
    if (typeid(object) == typeid(MReplaceMissing)) return "Missing";
    if (typeid(object) == typeid(MReplaceOlder)) return "Older";
    if (typeid(object) == typeid(MReplaceAll)) return "All";
    return "other";
}

// One row for both choice tests; the replace test does not read withMap.
struct Choice {
    const char* name;
    friend void PrintTo(const Choice& c, std::ostream* os) { *os << c.name; }
    const char* setting;
    bool withMap;
    const char* chosen;  // the class, or the start of the error text
};

class RestoreToChoiceTest : public ::testing::TestWithParam<Choice> {};

TEST_P(RestoreToChoiceTest, SettingChoosesStrategy) {
    // The choice of strategy changes this shared flag, so it is cleared first; otherwise a true
    // left by an earlier case would spoil the check at the end.
    GetRunFlags().restoreToOriginal = false;
    const LocationMap map;
    const std::string result = ResultOrFailure(
        [&] { return ClassOf(MakeRestoreToStrategy(Target(GetParam().setting, ""), GetParam().withMap ? &map : nullptr)); });
    EXPECT_EQ(result.rfind(GetParam().chosen, 0), 0u) << result;
    // Choosing Original also sets the flag. It stays false for the other classes and when the
    // choice fails, even if the setting was Original Location without a map.
    EXPECT_EQ(GetRunFlags().restoreToOriginal, std::string(GetParam().chosen) == "Original");
}

// Original Location needs a map and fails without one just as an unknown setting does. Settings
// are matched with their case, so "original location" is unknown as well, whereas a missing
// setting falls back to Alternate.
INSTANTIATE_TEST_SUITE_P(
    Settings, RestoreToChoiceTest,
    ::testing::Values(Choice{"NoSetting", "", false, "Alternate"}, Choice{"Alternate", "Alternate Location", false, "Alternate"},
                      Choice{"Single", "Single Folder", false, "Single"},
                      Choice{"OriginalWithMap", "Original Location", true, "Original"},
                      Choice{"OriginalWithoutMap", "Original Location", false, "26042397,46988145,target type unknown[MTID:"},
                      Choice{"OriginalLowerCase", "original location", true, "26042397,46988145,target type unknown[MTID:"},
                      Choice{"Unknown", "Elsewhere", true, "26042397,46988145,target type unknown[MTID:"}),
    [](const auto& info) { return std::string(info.param.name); });

class ReplaceChoiceTest : public ::testing::TestWithParam<Choice> {};

TEST_P(ReplaceChoiceTest, SettingChoosesStrategy) {
    const std::string result = ResultOrFailure([&] { return ClassOf(MakeReplaceStrategy(Target("", GetParam().setting))); });
    EXPECT_EQ(result.rfind(GetParam().chosen, 0), 0u) << result;
}

// A missing setting and None both give MReplaceMissing. Case counts here too: All is known and all
// is an error.
INSTANTIATE_TEST_SUITE_P(Settings, ReplaceChoiceTest,
                         ::testing::Values(Choice{"NoSetting", "", false, "Missing"}, Choice{"None", "None", false, "Missing"},
                                           Choice{"Older", "Older", false, "Older"}, Choice{"All", "All", false, "All"},
                                           Choice{"LowerCase", "all", false, "71793329,83500806,replace type unknown[MTID:"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StrategyChoiceTest, JobWithoutTargetGetsTheBackupStrategies) {
    // A null node is accepted and gives the same defaults as a node without settings.
    EXPECT_EQ(ClassOf(MakeRestoreToStrategy(NodeRef(), nullptr)), "Alternate");
    EXPECT_EQ(ClassOf(MakeReplaceStrategy(NodeRef())), "Missing");
}

TEST(RestoreToFolderTest, EachStrategyPlacesTheSourceFolder) {
    const LocationMap map;
    const MPathString target("/restore"), source("/home/ann/Docs");
    // Original ignores the target, Single ignores the source folder, and Alternate appends the
    // source to the target.
    EXPECT_EQ(MRestoreToOriginal(&map).GetTargetFolder(target, source), MPathString("/home/ann/Docs"));
    EXPECT_EQ(MRestoreToSingle().GetTargetFolder(target, source), MPathString("/restore"));
    EXPECT_EQ(MRestoreToAlternate().GetTargetFolder(target, source), MPathString("/restore/home/ann/Docs"));
    // Alternate accepts an empty target as long as there is a source, and then gives the source's
    // own path; with both empty it fails. Single fails without a target even though it is given a
    // source.
    EXPECT_EQ(MRestoreToAlternate().GetTargetFolder("", source), MPathString("/home/ann/Docs"));
    EXPECT_EQ(FailureText([] { MRestoreToSingle().GetTargetFolder("", "/x"); }).rfind("91645222,47965139,target path unknown[MTID:", 0), 0u);
    EXPECT_EQ(FailureText([] { MRestoreToAlternate().GetTargetFolder("", ""); }).rfind("52300159,47965139,target path unknown[MTID:", 0), 0u);
}

struct PathCase {
    const char* name;
    friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
    std::string source;  // the source folder
    const char* entry;
    const char* single;     // the target path, or the start of the error text
    const char* alternate;
};

class RestoreToPathTest : public ::testing::TestWithParam<PathCase> {};

std::string PathOrFailure(IRestoreToStrategy& strategy, const PathCase& c) {
    // The string_view carries the full length. Converting from a char pointer would stop at the
    // NUL, and the case NulInFolder would then test only "home/..".
    const Core::MPathString source{Core::MString(std::string_view(c.source))};
    return ResultOrFailure([&] { return std::string(strategy.GetTargetPath("/restore", source, c.entry).view()); });
}

TEST_P(RestoreToPathTest, NamesFromTheSourceStayBelowTheTarget) {
    MRestoreToSingle single;
    MRestoreToAlternate alternate;
    EXPECT_EQ(PathOrFailure(single, GetParam()).rfind(GetParam().single, 0), 0u) << PathOrFailure(single, GetParam());
    EXPECT_EQ(PathOrFailure(alternate, GetParam()).rfind(GetParam().alternate, 0), 0u) << PathOrFailure(alternate, GetParam());
}

constexpr const char* kLeadsOut = "83164520,Name leads out of the target folder: ";

INSTANTIATE_TEST_SUITE_P(
    Names, RestoreToPathTest,
    ::testing::Values(PathCase{"Plain", "home/ann", "a.txt", "/restore/a.txt", "/restore/home/ann/a.txt"},
                      PathCase{"LeadingSeparators", "//home/ann", "/a.txt", "/restore/a.txt", "/restore/home/ann/a.txt"},
                      PathCase{"DriveColonRemoved", "C:/Data", "a.txt", "/restore/a.txt", "/restore/C/Data/a.txt"},
                      PathCase{"ColonInNameKept", "a:b", "c:d.txt", "/restore/c:d.txt", "/restore/a:b/c:d.txt"},
                      PathCase{"DotDotInFolder", "home/../../etc", "passwd", kLeadsOut, kLeadsOut},
                      PathCase{"DotDotInName", "home", "../../passwd", kLeadsOut, kLeadsOut},
                      PathCase{"NulInFolder", std::string("home/..\0/x", 10), "a", "40617726,Name holds a NUL byte: ", "40617726,Name holds a NUL byte: "},
                      PathCase{"NoName", "home", "/", "57301764,Entry without a name: ", "57301764,Entry without a name: "},
                      PathCase{"DotName", "home", ".", "57301764,Entry without a name: ", "57301764,Entry without a name: "},
                      PathCase{"DotsInsideNamesKept", "..a/b..", "..c", "/restore/..c", "/restore/..a/b../..c"}),
    [](const auto& info) { return std::string(info.param.name); });

struct OriginalCase {
    const char* name;
    friend void PrintTo(const OriginalCase& c, std::ostream* os) { *os << c.name; }
    const char* root;
    std::string source;
    const char* entry;
    const char* result;  // the target path, or the start of the error text
};

class RestoreToOriginalTest : public ::testing::TestWithParam<OriginalCase> {};

TEST_P(RestoreToOriginalTest, EntryGoesBackOnlyWhereABackedUpSourceWas) {
    LocationMap map(Core::StringList(), GetParam().root);
    map.Add("/home/ann/Docs");
    map.Add("/srv/data");
    // The map's line for this source is /opt/a=b=/opt/a=b. Splitting it at the first equals sign
    // would admit /opt/a, which the table expects to be refused.
    map.Add("/opt/a=b");
    // A mail source has no leading slash, and its entries come back without one; the same names
    // below home are a local path and do not match it.
    map.Add("Agents/Microsoft Outlook/Mailbox");
    const std::string result = ResultOrFailure([&] {
        const Core::MPathString source{Core::MString(std::string_view(GetParam().source))};
        // The target folder passed here plays no part in the result, as entries go back to where
        // they came from.
        return std::string(MRestoreToOriginal(&map).GetTargetPath("/ignored", source, GetParam().entry).view());
    });
    EXPECT_EQ(result.rfind(GetParam().result, 0), 0u) << result;
}

// The failures in the table below start with the same 23474216, followed by the number of the
// check that failed. 40617726 and 83164520 are the numbers that the other two strategies report
// for a NUL and for .. without anything in front.
constexpr const char* kNotBackedUp = "23474216,62077413,Not a backed-up location: ";

// The root is cut from source and entry together, and the rest must be a source, lie below one or
// be on the way to one. /mnt/backup/srv/data/x with y leaves /srv/data/x/y, which is below
// /srv/data; /mnt/backup/home with ann leaves /home/ann, which leads to /home/ann/Docs. Whole
// components count, so Docsx does not pass for Docs. The backup root itself leaves /. A path
// outside the root is refused before any source is compared, with an error of its own.
INSTANTIATE_TEST_SUITE_P(
    Entries, RestoreToOriginalTest,
    ::testing::Values(OriginalCase{"FolderFile", "/mnt/backup", "/mnt/backup/home/ann/Docs", "a.txt", "/home/ann/Docs/a.txt"},
                      OriginalCase{"SourceItself", "/mnt/backup", "/mnt/backup/home/ann", "Docs", "/home/ann/Docs"},
                      OriginalCase{"FolderOnTheWay", "/mnt/backup", "/mnt/backup/home", "ann", "/home/ann"},
                      OriginalCase{"BackupRoot", "/mnt/backup", "/mnt", "backup", "/"},
                      OriginalCase{"SecondSource", "/mnt/backup", "/mnt/backup/srv/data/x", "y", "/srv/data/x/y"},
                      OriginalCase{"SourceHoldingAnEqualsSign", "", "opt/a=b", "c", "/opt/a=b/c"},
                      OriginalCase{"NotTheTextBeforeTheEqualsSign", "", "opt/a", "c", kNotBackedUp},
                      OriginalCase{"ArchiveRoot", "", "home/ann/Docs", "a.txt", "/home/ann/Docs/a.txt"},
                      OriginalCase{"MailItemHasNoRoot", "", "Agents/Microsoft Outlook/Mailbox/Work", "Plan.msg", "Agents/Microsoft Outlook/Mailbox/Work/Plan.msg"},
                      OriginalCase{"FolderAboveTheMailbox", "", "Agents", "Microsoft Outlook", "Agents/Microsoft Outlook"},
                      OriginalCase{"LocalFolderNamedLikeTheMailbox", "", "home/Agents/Microsoft Outlook/Mailbox", "a", kNotBackedUp},
                      OriginalCase{"NotASource", "/mnt/backup", "/mnt/backup/etc", "passwd", kNotBackedUp},
                      OriginalCase{"SiblingWithLongerName", "/mnt/backup", "/mnt/backup/home/ann", "Docsx", kNotBackedUp},
                      OriginalCase{"OutsideTheRoot", "/mnt/backup", "/mnt/other/home/ann/Docs", "a", "23474216,30518846,Not below the backup's root: "},
                      OriginalCase{"NulCutsNothingShort", "", std::string("home/..\0/etc", 12), "passwd", "23474216,40617726,Name holds a NUL byte: "},
                      OriginalCase{"DotDot", "", "home/ann/Docs/../../../etc", "passwd", "23474216,83164520,Name leads out of the target folder: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocationMapTest, EachSourceOnceAsALineOfTheSamePath) {
    LocationMap map;
    map.Add("/home/ann/Docs");
    map.Add("/srv");
    map.Add("/home/ann/Docs");
    // The third Add repeats the first and leaves no second line. Lines keep the order of adding,
    // and the last one ends in \r\n too.
    EXPECT_EQ(map.Lines().Text(), "/home/ann/Docs=/home/ann/Docs\r\n/srv=/srv\r\n");
}

TEST(ReservedFolderTest, OnlyTheWholeComponentCounts) {
    // This is the folder that holds info.ini and loc_map.ini. It is recognised at the top or
    // further down, with or without a file below it, but one extra letter at either end makes it
    // an ordinary name.
    EXPECT_TRUE(InReservedFolder("cw20_a9f8002ac1372211"));
    EXPECT_TRUE(InReservedFolder("/mnt/b/cw20_a9f8002ac1372211/info.ini"));
    EXPECT_FALSE(InReservedFolder("/mnt/b/cw20_a9f8002ac1372211x/info.ini"));
    EXPECT_FALSE(InReservedFolder("/mnt/b/xcw20_a9f8002ac1372211"));
}

}  // namespace
