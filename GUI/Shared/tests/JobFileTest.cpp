// The job text format: exact bytes, escapes, the password scramble, request
// values, reload in place and invalid files.
#include "JobTestSupport.h"
#include "JobText.h"
#include "ScopedRegistryValue.h"
#include "TempFolder.h"
#include "ObjectRegistry/IObjectRegistry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace JobTest;

namespace {

// The value the file holds for the node named name ("" without one).
std::string StoredValue(const std::string& text, const std::string& name) {
    // Only a node whose value follows its name directly is found. The text comes back as stored,
    // with escapes and scrambling. A quote inside a value is stored as ;k06s;, so the next quote
    // is the end of the value. A missing node and an empty value both give "".
    const std::string key = "<node name=\"" + name + "\" value=\"";
    const size_t at = text.find(key);
    if (at == std::string::npos) return "";
    const size_t start = at + key.size();
    return text.substr(start, text.find('"', start) - start);
}

// The root of the only job under list other than ":" nodes.
NodeRef OnlyJob(const JobNodeRef& list) {
    // A wrong count is recorded as a failure but does not stop the test, since the fatal
    // assertions cannot be used in a function that returns a value.
    EXPECT_EQ(list->GetChildCount(), 1);
    return list->GetChild(0);
}

}  // namespace

TEST(JobFile, ASavedJobHasTheExactLinesAndReadsBackTheSame) {
    JobNodeRef list = NewList();
    JobNodeRef daily = Job(list, "Daily");
    // Adding by path also makes the nodes Settings and Backup on the way, which hold no value and
    // are therefore written without a value attribute.
    daily->AddNode(Core::MPathString("Settings/Backup/BackupType"), "Normal");
    const std::string expected =
        "<node name=\"Daily\">\r\n"
        "  <node name=\"Settings\">\r\n"
        "    <node name=\"Backup\">\r\n"
        "      <node name=\"BackupType\" value=\"Normal\"/>\r\n"
        "    </node>\r\n"
        "  </node>\r\n"
        "</node>\r\n";
    const std::string text = Saved(daily);
    EXPECT_EQ(text, expected);

    JobNodeRef fresh = NewList();
    Load(fresh, text);
    NodeRef loaded = OnlyJob(fresh);
    // Loading puts a ":Checksum" node first under the root, holding the checksum of the job that
    // was saved. Apart from that node the two trees are the same.
    EXPECT_EQ(Dump(loaded), "Daily=\n  :Checksum=" + std::string(daily->GetChecksum().view()) +
                                "\n  Settings=\n    Backup=\n      BackupType=Normal\n");
    EXPECT_EQ(std::string(loaded->FindNode(Core::MString(":Checksum"), false)->GetValue().view()),
              std::string(daily->GetChecksum().view()));
    EXPECT_EQ(Saved(JobNodeRef(loaded)), expected);  // ":Checksum" is never written
}

// Inner moves up to the depth of :Group, which is skipped. Only has just a ":" child, yet it is
// written with a separate closing element: having children decides the form, even if none of them
// is written.
TEST(JobFile, ColonNodesAreLeftOutAndTheirChildrenTakeTheirDepth) {
    JobNodeRef list = NewList();
    JobNodeRef job = Job(list, "J");
    job->AddNode(Core::MPathString(":Format"), "xml");
    job->AddNode(Core::MPathString(":Group/Inner"), "v");
    job->AddNode(Core::MPathString("Only/:Checksum"), "1");
    EXPECT_EQ(Saved(job),
              "<node name=\"J\">\r\n"
              "  <node name=\"Inner\" value=\"v\"/>\r\n"
              "  <node name=\"Only\">\r\n"
              "  </node>\r\n"
              "</node>\r\n");
}

TEST(JobFile, EveryKindOfValueSurvivesASaveAndALoad) {
    const CoreTest::ScopedRegistryValue editor("backup/files", Core::MReference<Core::IObject>(new JobNode("editor", NodeRef())));
    std::string anyBytes;
    // The bytes are appended one by one, so the zero byte at the front becomes part of the string
    // instead of ending it.
    for (int c = 0; c < 256; ++c) anyBytes += static_cast<char>(c);
    // The pairs are name and value. The numbered Password names are scrambled too, while PASSWORD
    // is not, so case matters. The last name holds a quote, ">" and text that looks like a value
    // attribute, to show that names are escaped as well.
    const std::string values[][2] = {
        {"Cmd", "say \"hi\" & go > out.txt 2>&1"},
        {"Lines", "first\r\nsecond\nthird <tag> & <node name=\"x\"/>"},
        {"Literal", "a;k06s;b"},  // comes back with a quote in its place
        {"Password", "p\"w>"},
        {"PASSWORD", "plain"},
        {"Password2", ""},
        {"Password3", "::REQUEST_ON_FIRST_EXEC;Cap;Prompt;Def;"},
        {"Password4", anyBytes},
        {"Password5", std::string(300, 'x') + "\"<>"},
        {"We\"ird > name value=\"x\"", "v"},
    };
    JobNodeRef list = NewList();
    JobNodeRef job = Job(list, "Daily");
    // The value is passed as a string_view, which carries its length; a plain C string would end
    // Password4 at its zero byte.
    for (const auto& [name, value] : values)
        job->AddNode(Core::MPathString(Core::MString(name.c_str())), Core::MString(std::string_view(value)));
    const std::string text = Saved(job);

    // In a plain value only the quotes are replaced; "&", ">" and digits stay as they are.
    EXPECT_EQ(StoredValue(text, "Cmd"), "say ;k06s;hi;k06s; & go > out.txt 2>&1");
    // rfind with start 0 can match only at the beginning, so this asks whether the value starts
    // with the mark.
    EXPECT_EQ(StoredValue(text, "Password").rfind("::B3U00I678", 0), 0u);
    // The quote is escaped before scrambling: p"w> becomes p;k06s;w> with 9 characters. Each takes
    // 4 characters in the file, and with the 11 of the mark that makes 47.
    EXPECT_EQ(StoredValue(text, "Password").size(), 11u + 4 * std::string("p;k06s;w>").size());
    EXPECT_EQ(StoredValue(text, "PASSWORD"), "plain");
    // An empty password is stored as the mark alone, which tells it from a node that was never
    // scrambled.
    EXPECT_EQ(StoredValue(text, "Password2"), "::B3U00I678");
    // A request is no password yet, so it is stored readable in spite of the node's name.
    EXPECT_EQ(StoredValue(text, "Password3"), "::REQUEST_ON_FIRST_EXEC;Cap;Prompt;Def;");
    // The scrambled text must stay printable and free of quotes and ">", or it would end the
    // attribute or the element early. Password4 checks this for every byte value.
    for (const char* scrambled : {"Password", "Password4", "Password5"})
        for (char c : StoredValue(text, scrambled)) {
            EXPECT_TRUE(c >= 0x20 && c <= 0x7E && c != '"' && c != '>') << scrambled << " holds " << int(c);
        }

    JobNodeRef fresh = NewList();
    Load(fresh, text);
    NodeRef loaded = OnlyJob(fresh);
    for (const auto& [name, value] : values) {
        NodeRef node = loaded->FindChild(Core::MString(name.c_str()));
        ASSERT_TRUE(node.IsValid()) << name;
        // Literal held the escape text itself, which the reader cannot tell from an escaped quote:
        // a;k06s;b comes back as a"b.
        const std::string expected = name == "Literal" ? "a\"b" : value;
        EXPECT_EQ(std::string(node->GetValue().view()), expected) << name;
    }
}

// A password of 303 characters is stored in the test above, while one of 1000 is refused at
// saving, before it could make a file that fails to load.
TEST(JobFile, AWriterRefusesAPasswordItCouldNotReadBack) {
    JobNodeRef list = NewList();
    JobNodeRef job = Job(list, "J");
    job->AddNode(Core::MPathString("Password"), Core::MString(std::string(1000, 'x')));
    const std::string failure = FailureText([&] { Saved(job); });
    EXPECT_TRUE(Holds(failure, "82392992,70412356,Password cannot be stored")) << failure;
    EXPECT_FALSE(Holds(failure, "xxxx"));  // the password is not in the text

    JobNodeRef zero = Job(list, "Z");
    // The explicit length 3 keeps the zero byte and the b in the value. A plain value with a zero
    // byte is refused, whereas a scrambled one may hold it, as Password4 shows.
    zero->AddNode(Core::MPathString("Cmd"), Core::MString(std::string_view("a\0b", 3)));
    EXPECT_TRUE(Holds(FailureText([&] { Saved(zero); }), "25873310,Value cannot be stored"));
}

TEST(JobFile, DescramblingFollowsTheGroupRules) {
    const Core::MString plain("secret");
    const Core::MString scrambled = JobText::Scramble(plain, 8).Right(Core::MString("::B3U00I678").Length());
    EXPECT_EQ(JobText::Descramble(scrambled, 8), plain);
    // A last group without its filler is accepted; one of one or two characters is not.
    EXPECT_EQ(JobText::Descramble(scrambled.Left(scrambled.Length()), 8), plain);
    // Cutting one or two characters off the end raises an error instead of giving back a shorter
    // password.
    EXPECT_TRUE(Holds(FailureText([&] { JobText::Descramble(scrambled.Left(scrambled.Length() - 1), 8); }),
                      "Out of range"));
    EXPECT_TRUE(Holds(FailureText([&] { JobText::Descramble(scrambled.Left(scrambled.Length() - 2), 8); }),
                      "Out of range"));
}

// The fields after the mark are separated by ";", and the third of them is the default: Cap,
// Prompt, TheDefault. Other stops after Prompt, so its value becomes empty. The log names the node
// but not the default, which may itself be a password.
TEST(JobFile, ARequestValueWithoutADisplayTakesItsDefaultAndLogsIt) {
    JobNodeRef list = NewList();
    Load(list,
         "<node name=\"J\">\r\n"
         "  <node name=\"Password\" value=\"::REQUEST_ON_FIRST_EXEC;Cap;Prompt;TheDefault;\"/>\r\n"
         "  <node name=\"Other\" value=\"::REQUEST_ON_FIRST_EXEC;Cap;Prompt\"/>\r\n"
         "</node>\r\n");
    NodeRef job = OnlyJob(list);
    EXPECT_EQ(job->FindChild("Password")->GetValue(), Core::MString("TheDefault"));
    EXPECT_EQ(job->FindChild("Other")->GetValue().Length(), 0);  // no default field
    EXPECT_TRUE(Holds(ErrorLog(), "61520473,No display to ask for Password"));
    EXPECT_FALSE(Holds(ErrorLog(), "TheDefault"));
}

TEST(JobFile, ReloadingKeepsTheNamedNodesAndDeletesExactlyTheOthers) {
    JobNodeRef list = NewList();
    Load(list,
         "<node name=\"Daily\">\r\n"
         "  <node name=\"A\" value=\"1\"/>\r\n"
         "  <node name=\"X\" value=\"gone\">\r\n"
         "    <node name=\"Below\"/>\r\n"
         "  </node>\r\n"
         "  <node name=\"Keep\" value=\"k\"/>\r\n"
         "</node>\r\n",
         "Daily");
    // These references are taken before the reload and keep the node objects reachable afterwards,
    // so the test can ask the old nodes what became of them.
    NodeRef job = OnlyJob(list);
    NodeRef a = job->FindChild("A"), x = job->FindChild("X"), below = x->FindChild("Below"), keep = job->FindChild("Keep");
    // Equal ids after the reload show that the same nodes were kept, not new ones made under the
    // old names.
    const int jobId = job->GetId32(), aId = a->GetId32();

    // The job is loaded under the name Daily, which wins over the root name Other in the text. The
    // "</node >" is passed over, so the line after it is the one that closes the root.
    Load(list,
         "<node name=\"Other\">\r\n"
         "  <node name=\"A\" value=\"2\"/>\r\n"
         "  <node name=\"Keep\"/>\r\n"
         "  <node name=\"New\" value=\"n\"/>\r\n"
         "</node >\r\n"  // no closing element: a blank before ">"
         "</node>\r\n",
         "Daily");
    NodeRef again = OnlyJob(list);
    EXPECT_EQ(again->GetName(), Core::MString("Daily"));
    EXPECT_EQ(again->GetId32(), jobId);
    EXPECT_EQ(again->FindChild("A")->GetId32(), aId);
    EXPECT_EQ(a->GetValue(), Core::MString("2"));
    EXPECT_EQ(keep->GetValue(), Core::MString("k"));  // no value attribute: unchanged
    // The arrow asks the node, which says no once it is deleted; the dot used further down only
    // asks whether the reference points to a node at all. Deleting X takes Below with it.
    EXPECT_FALSE(x->IsValid());
    EXPECT_FALSE(below->IsValid());
    EXPECT_TRUE(a->IsValid() && keep->IsValid());
    EXPECT_EQ(Dump(again).find("X="), std::string::npos);
    EXPECT_TRUE(again->FindChild("New").IsValid());
    EXPECT_TRUE(again->FindChild(":Checksum").IsValid());
}

// Each node's notice once climbed the whole depth, deeper than the stack.
TEST(JobFile, AJobTenThousandLevelsDeepLoadsWhole) {
    constexpr int kDepth = 10000;
    JobNodeRef list = NewList();
    Load(list, NestedJobText(kDepth));
    // The path starts below the root: 9999 names under it put "bottom" on level 10000, the deepest
    // level allowed.
    std::string path = "L";
    for (int level = 2; level < kDepth; ++level) path += "/L";
    EXPECT_EQ(ValueOf(OnlyJob(list), path.c_str()), "bottom");
}

// One level more than the reader takes is refused by both reader and
// writer, before the tree changes or a byte is written.
TEST(JobFile, NestingBeyondTheDepthLimitIsRefusedByReaderAndWriter) {
    JobNodeRef refused = NewList();
    EXPECT_TRUE(Holds(FailureText([&] { Load(refused, NestedJobText(kJobDepthLimit + 1), "", "deeper.xml"); }),
                      "33996388,Invalid job file: deeper.xml: nodes nested more than 10000 levels deep"));
    // The depth is checked before anything is added, so the list is still empty and can serve for
    // the writer's half of the test.
    EXPECT_EQ(refused->GetChildCount(), 0);

    JobNodeRef deeper = Job(refused, "Daily");
    // This path has as many names as the limit, and the job's own root makes one level more.
    // AddNode accepts that depth; only saving refuses it.
    std::string path = "L";
    for (int level = 2; level <= kJobDepthLimit; ++level) path += "/L";
    deeper->AddNode(Core::MPathString(path.c_str()), "x");
    EXPECT_TRUE(Holds(FailureText([&] { Saved(deeper); }),
                      "25873311,Job cannot be stored: nodes nested more than 10000 levels deep"));
}

namespace {

// Writes down every notice it hears, as "<tag>:<source's name>".
class Listener : public IDomainObserver {
public:
    // heard is the caller's vector and must outlive the listener's last notice. Several listeners
    // share one vector, so it shows the order of notices across nodes.
    Listener(std::string tag, std::vector<std::string>& heard) : tag_(std::move(tag)), heard_(heard) {}
    void Update(NodeRef source) override { heard_.push_back(tag_ + ":" + std::string(source->GetName().view())); }
    void Remove(NodeRef /*source*/) override {}

private:
    std::string tag_;
    std::vector<std::string>& heard_;
};

}  // namespace

// The first load creates the nodes so that listeners can be attached, and the second finds them
// again by name with the listeners still on them.
TEST(JobFile, AReloadTellsTheObserversOfEveryNodeAboveAndOfTheNodeItself) {
    JobNodeRef list = NewList();
    const std::string text =
        "<node name=\"Daily\">\r\n"
        "  <node name=\"Settings\">\r\n"
        "    <node name=\"Backup\" value=\"1\"/>\r\n"
        "  </node>\r\n"
        "  <node name=\"Sources\"/>\r\n"
        "</node>\r\n";
    Load(list, text, "Daily");
    NodeRef job = OnlyJob(list);
    NodeRef settings = job->FindChild("Settings");
    std::vector<std::string> heard;
    list->AddObserver(ObserverRef(new Listener("list", heard)));
    settings->AddObserver(ObserverRef(new Listener("settings", heard)));
    settings->FindChild("Backup")->AddObserver(ObserverRef(new Listener("backup", heard)));

    // The text is the same as before, so notices come even where no value changes. For Backup
    // three listeners hear it, from list over settings to backup itself; Sources reaches only the
    // one on list. Daily is heard at the start and once more at the end.
    Load(list, text, "Daily");
    // As each node's Update tells them: from the root down, the node's own last.
    EXPECT_EQ(heard, (std::vector<std::string>{"list:Daily", "list:Settings", "settings:Settings", "list:Backup",
                                               "settings:Backup", "backup:Backup", "list:Sources", "list:Daily"}));
}

// A text without any node element counts as an empty job, not a damaged one: the load logs it and
// returns without raising.
TEST(JobFile, AFileWithoutANodeElementIsLoggedAndAddsNothing) {
    JobNodeRef list = NewList();
    Load(list, "just text <other> and </node> and <x>", "", "broken.xml");
    EXPECT_EQ(list->GetChildCount(), 0);
    EXPECT_TRUE(Holds(ErrorLog(), "33996387,Invalid job file: broken.xml"));

    // Read with the name of a loaded job, that job goes first.
    Load(list, "<node name=\"Daily\"/>", "Daily");
    NodeRef daily = OnlyJob(list);
    // Unlike the damaged texts below, which leave a loaded job untouched, this one removes Daily
    // and puts nothing in its place.
    Load(list, "nothing here", "Daily", "empty.xml");
    EXPECT_FALSE(daily->IsValid());
    EXPECT_EQ(list->GetChildCount(), 0);
}

// The label becomes the test's suffix, so it must be unique and made of letters and digits.
struct DamagedText {
    const char* label;
    const char* text;
};

class DamagedJobText : public ::testing::TestWithParam<DamagedText> {};

// Saving what part of such a text gave would overwrite the user's file with
// that part: the load refuses before it changes the tree.
TEST_P(DamagedJobText, RaisesAndLeavesTheLoadedJobAsItWas) {
    JobNodeRef list = NewList();
    const std::string good =
        "<node name=\"Daily\">\r\n"
        "  <node name=\"Settings\" value=\"s\"/>\r\n"
        "  <node name=\"Sources\" value=\"1\"/>\r\n"
        "</node>\r\n";
    Load(list, good, "Daily");
    // The whole list is dumped, so a change to any value, a lost node or an added one would show
    // in the comparison.
    const std::string before = Dump(list);
    EXPECT_TRUE(Holds(FailureText([&] { Load(list, GetParam().text, "Daily", "Daily.xml"); }),
                      "80849860,33996388,Invalid job file: Daily.xml"));
    EXPECT_EQ(Dump(list), before);
    // A job not loaded before is not added.
    EXPECT_NE(FailureText([&] { Load(list, GetParam().text, "Fresh", "Fresh.xml"); }), "<no failure>");
    EXPECT_FALSE(list->FindChild("Fresh").IsValid());
}

// In the first text the name opened before Settings runs on to the quote before Sources. In the
// second no name stands in quotes, and in the third the root's closing element is missing.
INSTANTIATE_TEST_SUITE_P(
    JobFile, DamagedJobText,
    ::testing::Values(
        DamagedText{"QuoteNeverCloses",
                    "<node name=\"Daily\">\r\n  <node name=\"Settings>\r\n  <node name=\"Sources\" value=\"1\"/>\r\n</node>\r\n"},
        DamagedText{"NodeWithoutAName", "<node name=Broken value=nothing>\n"},
        DamagedText{"NodeLeftOpen", "<node name=\"Daily\">\r\n  <node name=\"Settings\" value=\"s\"/>\r\n"}),
    [](const ::testing::TestParamInfo<DamagedText>& info) { return std::string(info.param.label); });

// Each call has one bad argument and is otherwise valid, so the message can come only from the
// check it is meant for.
TEST(JobFile, ArgumentsAreChecked) {
    JobNodeRef list = NewList();
    EXPECT_TRUE(Holds(FailureText([&] { LoadJob(JobNodeRef(), Core::MReference<Core::IByteStream>(Stream()), ""); }),
                      "80849860,41851620,job_list is null"));
    EXPECT_TRUE(Holds(FailureText([&] { LoadJob(list, Core::MReference<Core::IByteStream>(), ""); }),
                      "80849860,24175408,file is null"));
    EXPECT_TRUE(Holds(FailureText([&] { SaveJob(JobNodeRef(), Core::MReference<Core::IByteStream>(Stream())); }),
                      "82392992,96668842,no job selected"));
    // A surplus closing element keeps the next job under the list.
    Load(list, "</node></node><node name=\"A\"/>");
    EXPECT_EQ(list->GetChildCount(), 1);
}

TEST(JobFile, SaveJobFileReplacesTheFileWholeWithMode0600) {
    const CoreTest::TempFolder folder;
    const std::string path = folder / "Daily.xml";
    CoreTest::WriteFile(path, "old");
    ::chmod(path.c_str(), 0644);

    JobNodeRef list = NewList();
    JobNodeRef job = Job(list, "Daily");
    job->AddNode(Core::MPathString("Settings/Security/Password"), "secret");
    SaveJobFile(job, Core::MString(path.c_str()));
    const std::string text = CoreTest::ReadFile(path);
    // The new text starts at the first byte, so nothing of the "old" content is left in front of
    // it.
    EXPECT_EQ(text.rfind("<node name=\"Daily\">\r\n", 0), 0u);
    EXPECT_TRUE(Holds(text, "<node name=\"Password\" value=\"::B3U00I678"));
    EXPECT_EQ(CoreTest::ModeOf(path), 0600u);  // also over a file that others could read

    // A save that fails keeps the old file and leaves nothing beside it.
    job->AddNode(Core::MPathString("Settings/Security/Password"), Core::MString(std::string(1000, 'x')));
    // The same overlong password as above makes the writer fail halfway through a save over an
    // existing file.
    EXPECT_TRUE(Holds(FailureText([&] { SaveJobFile(job, Core::MString(path.c_str())); }), "60918347,82392992,"));
    EXPECT_EQ(CoreTest::ReadFile(path), text);
    // The distance between the iterators is the number of entries in the folder: 1 is Daily.xml
    // alone, with no temporary file next to it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()), 1);

    // A file that cannot be replaced is named with the system's reason.
    const std::string missing = folder / "none/Other.xml";
    EXPECT_TRUE(Holds(FailureText([&] { SaveJobFile(Job(list, "Other"), Core::MString(missing.c_str())); }),
                      "60918347,38540175,Cannot replace " + missing + ", No such file or directory"));
}
