// The side bar's search: the node name that carries pattern and location,
// the search nodes below "Search Results", and the searches a job saves.
#include "JobFile.h"
#include "JobTestSupport.h"
#include "MTreeView.h"
#include "MViewHandlerImpl.h"
#include "ScopedRegistryValue.h"
#include "SideBarSupport.h"
#include "UIFile.h"
#include "XFSNode.h"
#include "sidebar/SearchName.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using CoreTest::ScopedRegistryValue;

struct NameCase {
    const char* label;
    const char* pattern;
    const char* location;
    const char* name;
    const char* readLocation;  // the location as the name gives it back
};

class SearchNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(SearchNames, CarryPatternAndLocation) {
    const NameCase& c = GetParam();
    const Core::MString name = SearchNodeName(c.pattern, c.location);
    EXPECT_EQ(name.view(), c.name);
    const SearchTerms read = ReadSearchNodeName(name);
    EXPECT_EQ(read.pattern.view(), c.pattern);
    // Both parts write a separator as ;41; but read it differently: the location gets a slash, so
    // D:\Work comes back as D:/Work, while the pattern gets its backslash, so a\b* comes back
    // unchanged.
    EXPECT_EQ(read.location.view(), c.readLocation);
    EXPECT_TRUE(SearchNameCarries(c.pattern, c.location));
}

// The label becomes the end of the test's name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchNames,
    ::testing::Values(NameCase{"folder", "*.doc", "/data", ";0se;*.doc;e28;;41;data;a15;", "/data"},
                      NameCase{"drive", "*.doc", "C:", ";0se;*.doc;e28;C;81;;a15;", "C:"},
                      NameCase{"backslashes", "a\\b*", "D:\\Work", ";0se;a;41;b*;e28;D;81;;41;Work;a15;", "D:/Work"},
                      NameCase{"empty", "", "", ";0se;;e28;;a15;", ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SearchName, ReadsSavedNamesAndRefusesWhatItCannotCarry) {
    // Traced: C, then ;81; for the colon, then ;41; for the slash, then Docs, which gives the
    // location C:/Docs.
    const SearchTerms saved = ReadSearchNodeName(";0se;*.txt;e28;C;81;;41;Docs;a15;");
    EXPECT_EQ(SearchCaption(saved).view(), "\"*.txt\" in C:/Docs");
    // Some of these form a marker only once written into the name. A backslash becomes ;41; so
    // ";e28\" turns into ";e28;41;", which holds ";e28;". Likewise "a15;" follows the opening
    // ";0se;" and borrows its last semicolon.
    for (const char* text : {"a;0se;b", "x;e28;", ";a15;", "a;41;b", ";e28\\", ";a15\\", "a15;"})
        EXPECT_FALSE(SearchNameCarries(text, "/data")) << text;
    // In a location ;81; would read back as a colon, so "c;81;" is refused here though a pattern
    // may hold it.
    for (const char* text : {"a;0se;b", "x;e28;", ";a15;", "a;41;b", "c;81;", ";e28\\", ";a15/"})
        EXPECT_FALSE(SearchNameCarries("*", text)) << text;
    EXPECT_TRUE(SearchNameCarries("c;81;", "/data"));  // the pattern knows no ";81;"
}

// The backup files page as the search sees it: the tree root with the
// job in its session, the tree view, and the current job.
class Search : public ::testing::Test {
protected:
    void SetUp() override {
        // The job is in the root's session before the handler gets the root.
        root->SetSession(UIFileSessionRef(new UIFileSession(nullptr, job)));
        handler->AddView(view);
        handler->SetRoot(NodeRef(root));
        handler->DoUpdate();
    }
    void TearDown() override {
        // The handler lets go of the root and updates before the children are unloaded, so the
        // view is not left showing nodes that vanish under it. This runs before the fixture's
        // members are destroyed.
        handler->SetRoot(NodeRef());
        handler->DoUpdate();
        root->UnloadChildren();
    }

    // Runs the search for pattern in location on bar.
    void Run(TSideBar& bar, const char* pattern, const char* location) {
        bar.search_for->setText(pattern);
        bar.look_in->setText(location);
        bar.do_searchClick();
    }
    // Looks the node up anew on each call, because a search can remove it; the reference is then
    // not valid.
    UIFileRef Results() { return UIFileRef(root->FindChild("search://")); }

    // The order of these members matters. Each is built from ones above it: the job from the list,
    // the view from the control, the registry values from root, handler and job. They are
    // destroyed in reverse, so the registry values go first.
    JobNodeRef jobs = JobTest::NewList();
    JobNodeRef job = JobTest::Job(jobs, "daily");
    XFSNodeRef root{new XFSNode("Sources", NodeRef())};
    QTreeWidget control;
    Core::MReference<MViewHandlerImpl> handler{new MViewHandlerImpl};
    Core::MReference<MTreeView> view{new MTreeView(&control)};
    ScopedRegistryValue rootValue{"backup/files/root", Core::MReference<Core::IObject>(root)};
    ScopedRegistryValue treeValue{"backup/files/tree", Core::MReference<Core::IObject>(handler)};
    ScopedRegistryValue jobValue{"backup/current_job", Core::MReference<Core::IObject>(job)};
};

TEST_F(Search, ASearchBecomesTheCurrentNodeBelowSearchResults) {
    TSideBar bar(nullptr, "backup/files");
    EXPECT_EQ(bar.look_in->text(), QDir::homePath());
    Run(bar, "*.doc", "/data");
    const UIFileRef results = Results();
    ASSERT_TRUE(results.IsValid());
    EXPECT_EQ(results->GetColumn("Name").view(), "Search Results");
    EXPECT_EQ(results->GetColumn("Icon").view(), "26");
    ASSERT_EQ(results->GetChildCount(), 1);
    const NodeRef search = results->GetChild(0);
    EXPECT_EQ(search->GetName().view(), ";0se;*.doc;e28;;41;data;a15;");
    EXPECT_EQ(search->GetColumn("Name").view(), "\"*.doc\" in /data");
    // The sort text is the caption with a digit in front: 1 for the new search, 2 for an included
    // one kept from before.
    EXPECT_EQ(search->GetColumn("Sort").view(), "1\"*.doc\" in /data");
    EXPECT_EQ(search->GetColumn("Icon").view(), "27");
    EXPECT_TRUE(handler->GetCurrent() == search);

    Run(bar, "*.doc", "/data");  // the same search again: still one node
    ASSERT_EQ(Results()->GetChildCount(), 1);
    Run(bar, "*.txt", "/data");  // a search the job does not include makes way
    ASSERT_EQ(Results()->GetChildCount(), 1);
    EXPECT_EQ(Results()->GetChild(0)->GetName().view(), ";0se;*.txt;e28;;41;data;a15;");

    Run(bar, "", "/data");  // nothing to search and nothing saved
    // With its last search gone the "Search Results" node goes too, rather than staying empty.
    EXPECT_FALSE(Results().IsValid());
}

TEST_F(Search, AnIncludedSearchIsSavedAndComesBackAfterTheJobIsLoaded) {
    TSideBar bar(nullptr, "backup/files");
    Run(bar, "*.doc", "/data");
    // This command includes the search in the job. Without it the next search would replace the
    // node, as the test above shows.
    Results()->GetChild(0)->Command("state", "left");
    const std::string saved = JobTest::Saved(job);
    const NodeRef included = job->FindNode(Core::MString("Sources/include/search://"), false);
    ASSERT_TRUE(included.IsValid());
    // The job keeps the search under the same node name as the tree, so the name alone carries
    // pattern and location into the file.
    EXPECT_TRUE(included->FindChild(";0se;*.doc;e28;;41;data;a15;").IsValid());

    // Another search keeps the included one, sorted after the new one.
    Run(bar, "*.pdf", "/data");
    ASSERT_EQ(Results()->GetChildCount(), 2);
    EXPECT_EQ(Results()->FindChild(";0se;*.doc;e28;;41;data;a15;")->GetColumn("Sort").view(),
              "2\"*.doc\" in /data");

    // The job read back from its file into a fresh tree; the page's refresh
    // brings the saved search back.
    root->UnloadChildren();
    const JobNodeRef reloaded = JobTest::Job(jobs, "reloaded");
    JobTest::Load(jobs, saved, "reloaded");
    // Fetched by name after loading, so the test goes on with the node the list holds now.
    const JobNodeRef loaded(jobs->FindChild("reloaded"));
    root->SetSession(UIFileSessionRef(new UIFileSession(nullptr, loaded)));
    Core::GetObjectRegistry()->Set("backup/current_job", Core::MReference<Core::IObject>(loaded));
    // Clears the *.pdf pattern, so the one search found below can only come from the loaded job.
    bar.search_for->setText("");
    Core::GetObjectRegistry()->SetString("backup/files/search_refresh", "");
    SideBarTest::Deliver();
    ASSERT_TRUE(Results().IsValid());
    ASSERT_EQ(Results()->GetChildCount(), 1);
    EXPECT_EQ(Results()->GetChild(0)->GetColumn("Name").view(), "\"*.doc\" in /data");
}

TEST_F(Search, APatternHoldingAMarkerIsRefused) {
    TSideBar bar(nullptr, "backup/files");
    // Inside a name this pattern would seem to end at *.doc, with the rest taken for the location.
    Run(bar, "*.doc;e28;x", "/data");
    EXPECT_FALSE(Results().IsValid());
    Run(bar, "*.doc", "/da;a15;ta");
    EXPECT_FALSE(Results().IsValid());
}

// Browsing starts at the typed location without the end that names no
// folder, and a chosen folder replaces the location.
TEST(SearchBrowse, TrimsTheLocationAndTakesTheChosenFolder) {
    SideBarTest::RegisterIcons();
    TSideBar bar(nullptr, "backup/files");
    struct Case {
        const char* typed;
        const char* trimmed;
    } cases[] = {{"/tmp/x//*", "/tmp/x"}, {"D:\\Work\\", "D:\\Work"}, {"\\", "\\"}, {"/", "/"}};
    for (const Case& c : cases) {
        bar.look_in->setText(c.typed);
        QString started;
        // Set before the click, because do_browseClick returns only when the dialog closes; the
        // timer fires inside the dialog's own event loop. If no dialog is open, the title stays
        // empty and the check below fails.
        QTimer::singleShot(50, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            started = dialog != nullptr ? dialog->windowTitle() : QString();
            if (dialog != nullptr) dialog->close();
        });
        bar.do_browseClick();
        EXPECT_EQ(started, QString("Select Search Location"));
        EXPECT_EQ(bar.look_in->text(), QString(c.trimmed)) << c.typed;  // closing keeps it
    }
    bar.look_in->setText("/tmp/");
    QTimer::singleShot(50, [&] {
        auto* dialog = QApplication::activeModalWidget();
        auto* tree = dialog->findChild<QTreeWidget*>("tview");
        const QList<QTreeWidgetItem*> computer = tree->findItems("Computer", Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(computer.size(), 1);
        tree->setCurrentItem(computer[0]);
        dialog->findChild<QPushButton*>("ok")->click();
    });
    bar.do_browseClick();
    // "Computer" stands for the root of the file system, so choosing it replaces "/tmp/" with "/".
    EXPECT_EQ(bar.look_in->text(), QString("/"));
}

}  // namespace
