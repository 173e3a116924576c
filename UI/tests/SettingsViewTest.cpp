// The settings view, its filter and a settings form put together.
#include "MSettingFilter.h"
#include "MViewHandlerImpl.h"
#include "RecordingView.h"
#include "MSettingControl.h"
#include "SettingTrace.h"

#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace ViewTest;

namespace {

using SettingsRef = Core::MReference<MSettingsView>;

// A line edit bound under a name, and the adapter that binds it.
struct BoundLine {
    // Owned by the fixture's edits vector, not by this struct.
    QLineEdit* edit;
    SettingControlRef adapter;
};

// Makes the change a person makes and waits for the adapters to report it.
void Edit(int& reports, const std::function<void()>& change) {
    // Taken before the change, so a report made during change() counts as well as one that arrives
    // later from the event loop. A failed wait ends only this helper; the calling test runs on.
    const int before = reports;
    change();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports > before; }, 30000));
}

class SettingsView : public ::testing::Test {
protected:
    // Each edit sits behind its own unique_ptr, so its address stays the same when the vector
    // grows. A test may drop the returned adapter reference, because the adapter also registers
    // itself with the view under name.
    BoundLine Line(const char* name, Core::MReference<ISettingValidator> validator = {}, const char* defaultValue = "") {
        edits.push_back(std::make_unique<QLineEdit>());
        QLineEdit* edit = edits.back().get();
        auto* adapter = new MSettingControl<QLineEdit>(edit, view, validator, defaultValue, name, [this] { ++reports; });
        return {edit, SettingControlRef(adapter->GetReference())};
    }
    // Returns once the adapter has reported, so the tree can be checked right after. The text must
    // differ from the one shown: Qt signals no change for an equal text, and the wait would run
    // out.
    void Type(const BoundLine& line, const char* text) {
        Edit(reports, [&] { line.edit->setText(text); });
    }

    // Members are destroyed in reverse order, so the view goes before the edits its adapters point
    // to, and the counter their handlers raise goes last.
    int reports = 0;
    std::vector<std::unique_ptr<QLineEdit>> edits;
    SettingsRef view{new MSettingsView};
    TestNodeRef root = Make("001");
};

}  // namespace

TEST_F(SettingsView, BindingARootWritesEveryValidatedValueIntoTheTree) {
    // The edit starts empty, so the validator supplies its default name and extension: "Daily" and
    // "cwa" give "Daily.cwa".
    auto file = Line("File", Core::MReference<ISettingValidator>(new MSettingValidatorFileName("Daily", "cwa")));
    auto hour = Line("Daily/Hour", Core::MReference<ISettingValidator>(new MSettingValidatorNumericRange(0, 23)), "7");
    view->SetRoot(root);
    EXPECT_EQ(ValueOf(root, "File"), "Daily.cwa");
    // The slash in the control's name is a path: the value sits in a node Hour below a node Daily,
    // both made by the binding.
    EXPECT_EQ(ValueOf(root, "Daily/Hour"), "7");
    EXPECT_EQ(file.edit->text().toStdString(), "Daily.cwa");

    // 99 is above the range 0 to 23 and is brought down to 23 before it is written.
    Type(hour, "99");  // the node holds the validated text
    EXPECT_EQ(ValueOf(root, "Daily/Hour"), "23");

    root->FindNode("Daily/Hour", false)->SetValue("12");  // tree to control, by the parent's name
    view->Update(root->FindNode("Daily/Hour", false));
    EXPECT_EQ(hour.edit->text().toStdString(), "12");
}

TEST_F(SettingsView, NodesFindTheirControlByBindingByNameOrByParentAndName) {
    auto type = Line("Type");
    auto minute = Line("Daily/Minute");
    TestNodeRef typeNode = Make("Type", root);
    typeNode->SetValue("Weekly");
    TestNodeRef daily = Make("Daily", root);
    // Its own name is just "Minute"; together with the parent's name it matches the control
    // "Daily/Minute".
    TestNodeRef minuteNode = Make("Minute", daily);
    minuteNode->SetValue("30");
    // No control goes by this name, and binding the root has to get past it without failing.
    TestNodeRef stray = Make("Stray", root);
    stray->SetValue("x");
    // The nodes already hold values, so here they fill the controls, instead of the controls
    // filling the tree.
    view->SetRoot(root);
    EXPECT_EQ(type.edit->text().toStdString(), "Weekly");
    EXPECT_EQ(minute.edit->text().toStdString(), "30");

    view->Remove(minuteNode);  // bound through ValidateAll: the control empties
    EXPECT_EQ(minute.edit->text().toStdString(), "");
    EXPECT_EQ(view->GetSelected()->Count(), 0);
    EXPECT_FALSE(view->GetCurrent().IsValid());
}

TEST_F(SettingsView, ARemovedNodeShowsTheDefaultAndReportsBeforeARootWriteNothing) {
    auto size = Line("Size", {}, "auto");
    // The handler still runs without a root, which is what lets Type return.
    Type(size, "650 MB");  // no root yet: nothing is written, nothing fails
    EXPECT_FALSE(root->HasChildren());
    view->SetRoot(root);
    // The root had no children before SetRoot, so the Size child found here was made by the
    // binding.
    view->Remove(root->FindChild("Size"));
    EXPECT_EQ(size.edit->text().toStdString(), "auto");
    view->UseDefaults();
    EXPECT_EQ(ValueOf(root, "Size"), "auto");
}

TEST_F(SettingsView, TwoControlsOfOneNameWriteOneNodeAndTheLastReporterIsServed) {
    auto first = Line("Name");
    auto second = Line("Name");
    view->SetRoot(root);
    // Both controls are bound to the one node, hence the single child. The second reported last,
    // so the tree's next value is expected in it; nothing is checked about the first.
    Type(second, "typed");
    EXPECT_EQ(ValueOf(root, "Name"), "typed");
    EXPECT_EQ(root->GetChildCount(), 1);
    root->FindChild("Name")->SetValue("fromTree");
    view->Update(root->FindChild("Name"));
    EXPECT_EQ(second.edit->text().toStdString(), "fromTree");
}

TEST_F(SettingsView, FailuresCarryTheirCodes) {
    EXPECT_TRUE(Holds(FailureText([&] { view->OnChange(SettingControlRef()); }), "97269673,71144780,null Sender[MTID:"));
    EXPECT_TRUE(Holds(FailureText([&] { view->DoUpdate(NodeRef()); }), "83686397,21264327,null source[MTID:"));
    EXPECT_TRUE(Holds(FailureText([&] { view->DoRemove(NodeRef()); }), "51495485,97724138,null source[MTID:"));
    QCheckBox box;
    // An adapter can be built without a view; it fails only when Commit or UseDefault needs one.
    Core::MReference<MSettingControl<QCheckBox>> orphan(new MSettingControl<QCheckBox>(&box, SettingsRef(), {}, ""));
    EXPECT_TRUE(Holds(FailureText([&] { orphan->Commit(); }), ",98356190,null settingsview[MTID:"));
    EXPECT_TRUE(Holds(FailureText([&] { orphan->UseDefault(); }), ",98356190,null settingsview[MTID:"));
    // The bound Type control has no node below this object, so SetRoot must add one, and this
    // class refuses AddNode.
    NodeRef plain(new MDomainObjectImplDefault("plain", NodeRef()));
    Line("Type");
    EXPECT_TRUE(Holds(FailureText([&] { view->SetRoot(plain); }), "47471366,AddNode not implemented"));
}

TEST_F(SettingsView, AWorkerIsRefusedAndNothingChanges) {
    auto type = Line("Type", {}, "Never");
    view->SetRoot(root);
    // Pairs the codes that must open the failure text with the call that raises it. The last entry
    // builds a view, so the constructor checks the thread too.
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {"20689759,84061903,", [&] { view->SetRoot(root); }},
        {"83686397,72577935,", [&] { view->DoUpdate(root); }},
        {"51495485,68015870,", [&] { view->DoRemove(root); }},
        {"75276213,23020553,", [&] { view->Clear(); }},
        {"75611249,95448919,", [&] { view->GetSelected(); }},
        {"95259086,71537496,", [&] { view->UseDefaults(); }},
        {"37578063,95413008,", [&] { view->ValidateAll(); }},
        {"97269673,84670918,", [&] { view->OnChange(type.adapter); }},
        {"41889919,42884635,", [&] { view->DoSelect(root); }},
        {"68651365,36877233,", [&] { MSettingsView other; }}};
    for (const auto& [codes, call] : calls) {
        const std::string text = FailureOnWorker(call);
        // rfind with position 0 matches only at the start of the text, so further codes in front
        // would fail the test.
        EXPECT_EQ(text.rfind(codes + "Only main thread allowed[MTID:", 0), 0u) << text;
    }
    // The value written on the main thread before the refused calls is still in the tree and in
    // the control.
    EXPECT_EQ(ValueOf(root, "Type"), "Never");
    EXPECT_EQ(type.edit->text().toStdString(), "Never");
}

TEST(SettingsText, TrimValueAndTheMaskedTraceLine) {
    // The text is cut at its first parenthesis and then stripped of blanks: "a (b) (c)" gives "a",
    // and "(all)" leaves nothing.
    const std::vector<std::pair<const char*, const char*>> table = {
        {"NATIVE (Copy Files and Folders)", "NATIVE"}, {"  cwa  ", "cwa"}, {"(all)", ""}, {"a (b) (c)", "a"}};
    for (const auto& [text, expected] : table) EXPECT_EQ(std::string(TrimValue(text).view()), expected);
    EXPECT_EQ(std::string(SettingTraceLine("Format", "cwa").view()), "set Format to cwa");
    // The mask depends on the setting's name, which need only contain "Password", with something
    // before or after it.
    EXPECT_EQ(std::string(SettingTraceLine("Password2", "secret").view()), "set Password2 to ***");
    EXPECT_EQ(std::string(SettingTraceLine("FTPPassword", "secret").view()), "set FTPPassword to ***");
}

TEST(SettingFilter, ConditionsCompareTextsExactly) {
    struct Case {
        const char* value;
        const char* op;
        const char* operand;
        bool holds;
    };
    // "in" wants a whole list entry, so "Week" does not match "Weekly". Order is by characters,
    // not numbers: "10" is less than "9" because "1" comes before "9". An operator the filter does
    // not know, such as "like", never holds, even for equal texts.
    const std::vector<Case> table = {
        {"Weekly", "in", "Daily,Weekly,Monthly", true}, {"Week", "in", "Daily,Weekly,Monthly", false},
        {"Never", "in", "Daily,Weekly,Monthly", false}, {"NATIVE", "!=", "NATIVE", false},
        {"", "!=", "NATIVE", true},                     {"cwa", "!=", "NATIVE", true},
        {"a", "==", "a", true},                         {"a", "=", "A", false},
        {"10", "<", "9", true},                         {"9", ">", "10", true},
        {"10", ">", "9", false},                        {"backup job", "has", "job", true},
        {"backup", "has", "job", false},                {"a", "like", "a", false},
    };
    for (const Case& c : table)
        EXPECT_EQ(MSettingFilter::Holds(c.value, c.op, c.operand), c.holds) << c.value << " " << c.op << " " << c.operand;
}

TEST(SettingFilter, ShowsAndHidesItsControlByTheNamedNode) {
    QWidget form;
    auto* panel = new QWidget(&form);
    // The blanks around name, operator and operand must be dropped, or neither the node's name nor
    // "Weekly" would match.
    Core::MReference<MSettingFilter> filter(new MSettingFilter(panel, "  Type ", " in ", " Daily,Weekly "));
    TestNodeRef type = Make("Type");
    TestNodeRef other = Make("Other");
    TestNodeRef lower = Make("type");
    type->SetValue("Never");
    filter->Update(type);
    // isHidden is asked instead of isVisible because the form is never shown, and Qt reports the
    // children of an unshown window as not visible.
    EXPECT_TRUE(panel->isHidden());
    type->SetValue("Weekly");
    // Type already holds "Weekly", but the filter judges only a node handed to it under its own
    // name, so the panel stays hidden.
    filter->Update(other);  // other names change nothing
    filter->Update(lower);  // case matters
    EXPECT_TRUE(panel->isHidden());
    filter->Update(type);
    EXPECT_FALSE(panel->isHidden());

    // Starts from the shown panel, so an unknown operator is seen to hide it and not just to leave
    // it alone.
    Core::MReference<MSettingFilter> unknown(new MSettingFilter(panel, "Type", "like", "Weekly"));
    unknown->Update(type);
    EXPECT_TRUE(panel->isHidden());

    EXPECT_TRUE(Holds(FailureText([&] { filter->Update(NodeRef()); }), "26882010,null source"));
    // A name of blanks is accepted by the constructor and fails at the first Update.
    Core::MReference<MSettingFilter> blank(new MSettingFilter(panel, "  ", "==", "x"));
    EXPECT_TRUE(Holds(FailureText([&] { blank->Update(type); }), "49469148,empty name"));
    // The condition holds and the widget is hidden, so the update has to show it, which fails for
    // a widget without a parent just as for a null one.
    QWidget orphan;
    orphan.hide();
    Core::MReference<MSettingFilter> lost(new MSettingFilter(&orphan, "Type", "==", "Weekly"));
    EXPECT_TRUE(Holds(FailureText([&] { lost->Update(type); }), "66384923,target is invalid"));
    Core::MReference<MSettingFilter> none(new MSettingFilter(nullptr, "Type", "==", "Weekly"));
    EXPECT_TRUE(Holds(FailureText([&] { none->Update(type); }), "66384923,target is invalid"));
    EXPECT_TRUE(Holds(FailureText([&] { filter->SetRoot(type); }), "Not implemented"));
}

TEST(SettingFilter, AShownPanelGoesBackToItsPlaceByTag) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    std::vector<QWidget*> panels;
    // Tags run from 1 and vector indexes from 0, so panels[1] carries tag 2.
    for (int tag : {1, 2, 3}) {
        auto* panel = new QWidget;
        panel->setObjectName(QString("panel%1").arg(tag));
        panel->setProperty(kTagProperty, tag);
        panels.push_back(panel);
    }
    layout->addWidget(panels[2]);  // laid out in another order than the tags
    layout->addWidget(panels[0]);
    layout->addWidget(panels[1]);
    TestNodeRef format = Make("Format");
    Core::MReference<MSettingFilter> filter(new MSettingFilter(panels[1], "Format", "!=", "NATIVE"));
    format->SetValue("NATIVE");
    filter->Update(format);
    EXPECT_TRUE(panels[1]->isHidden());
    format->SetValue("cwa");
    filter->Update(format);
    EXPECT_FALSE(panels[1]->isHidden());
    // By tags the layout read 3, 1, 2. The place is sought behind the nearest lower tag, not at
    // index 1 as the tag order alone would suggest.
    EXPECT_EQ(layout->indexOf(panels[1]), 2);  // after panel 1, which stands last

    // Hidden first, so that the update has to show it and choose its place. It is put back in
    // front, and showing it must move it from index 0 to 2.
    panels[2]->hide();
    layout->removeWidget(panels[2]);
    layout->insertWidget(0, panels[2]);
    Core::MReference<MSettingFilter> third(new MSettingFilter(panels[2], "Format", "==", "cwa"));
    third->Update(format);
    EXPECT_EQ(layout->indexOf(panels[2]), 2);  // after panels 1 and 2

    // Without a layout the panel goes just below the last one before it.
    QWidget loose;
    auto* a = new QWidget(&loose);
    auto* b = new QWidget(&loose);
    a->setProperty(kTagProperty, 1);
    b->setProperty(kTagProperty, 2);
    // The widget with the lower tag has its top at 40, so the shown one moves from 100 to 41: one
    // below that top, not below the bottom edge at 50.
    a->setGeometry(0, 40, 10, 10);
    b->setGeometry(0, 100, 10, 10);
    b->hide();
    Core::MReference<MSettingFilter> looseFilter(new MSettingFilter(b, "Format", "==", "cwa"));
    looseFilter->Update(format);
    EXPECT_EQ(b->y(), 41);
    // Without a tag there is no place to work out, so the widget is shown where it stands.
    auto* untagged = new QWidget(&loose);
    untagged->setGeometry(0, 200, 10, 10);
    untagged->hide();
    Core::MReference<MSettingFilter> stays(new MSettingFilter(untagged, "Format", "==", "cwa"));
    stays->Update(format);
    EXPECT_EQ(untagged->y(), 200);
}

// The target page: a format combo, a file name and a size, and the panel of
// the file name shown only while the format is not NATIVE.
TEST(SettingsForm, TheTargetPageShowsAndHidesItsPanelAndRenamesItsFile) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* top = new QWidget;
    auto* filePanel = new QWidget;
    auto* bottom = new QWidget;
    top->setProperty(kTagProperty, 1);
    filePanel->setProperty(kTagProperty, 2);
    bottom->setProperty(kTagProperty, 3);
    for (QWidget* panel : {top, filePanel, bottom}) layout->addWidget(panel);
    auto* formatBox = new QComboBox(top);
    formatBox->addItems({"cwa (Archive)", "NATIVE (Copy Files and Folders)"});
    auto* fileEdit = new QLineEdit(filePanel);
    auto* sizeEdit = new QLineEdit(bottom);

    TestNodeRef targets = Make("Targets");
    TestNodeRef target = Make("001", targets);
    SettingsRef settings(new MSettingsView);
    // Kept in a variable because the test changes its default name further down.
    Core::MReference<MSettingValidatorFileName> fileName(new MSettingValidatorFileName("Daily", "cwa"));
    int reports = 0;
    // The only adapter here with a report handler, since the format box is the only control that
    // Edit changes in this test.
    new MSettingControl<QComboBox>(formatBox, settings, {}, "cwa", "Format", [&] { ++reports; });
    auto* file = new MSettingControl<QLineEdit>(fileEdit, settings, fileName, "", "File");
    new MSettingControl<QLineEdit>(sizeEdit, settings, Core::MReference<ISettingValidator>(new MSettingValidatorSize),
                                   "650M", "Size");
    // Added to the settings view, so the filter receives the node updates that reach that view.
    settings->AddView(Core::MReference<MSettingFilter>(new MSettingFilter(filePanel, "Format", "!=", "NATIVE")));
    Core::MReference<MViewHandlerImpl> page(new MViewHandlerImpl);
    page->AddView(settings);
    page->SetRoot(target);
    page->DoUpdate();
    page->DoUpdate();
    EXPECT_EQ(ValueOf(target, "File"), "Daily.cwa");
    EXPECT_EQ(ValueOf(target, "Size"), "650M");
    EXPECT_EQ(ValueOf(target, "Format"), "cwa");
    EXPECT_FALSE(filePanel->isHidden());

    // Picks "NATIVE (Copy Files and Folders)"; the node receives the caption without its
    // parenthesis.
    Edit(reports, [&] { formatBox->setCurrentIndex(1); });
    EXPECT_EQ(ValueOf(target, "Format"), "NATIVE");
    // The report has already written the node; this pass carries the change on to the filter, so
    // the panel is checked only after it.
    page->DoUpdate();
    EXPECT_TRUE(filePanel->isHidden());

    Edit(reports, [&] { formatBox->setCurrentIndex(0); });
    page->DoUpdate();
    EXPECT_FALSE(filePanel->isHidden());
    // The panel has tag 2 and returns behind the one with tag 1, between top and bottom.
    EXPECT_EQ(layout->indexOf(filePanel), 1);

    // Setting the name changes neither edit nor node. Commit sends the edit's "Daily.cwa" through
    // the validator again, which now gives "Weekly.cwa" for both.
    fileName->SetDefaultName("Weekly");
    file->Commit();
    EXPECT_EQ(ValueOf(target, "File"), "Weekly.cwa");
    EXPECT_EQ(fileEdit->text().toStdString(), "Weekly.cwa");
}
