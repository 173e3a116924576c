// The setting-control adapters of every control kind, and binding a form's
// controls in bulk.
#include "MSettingControl.h"
#include "ViewTestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

using namespace ViewTest;

namespace {

using SettingsRef = Core::MReference<MSettingsView>;
using ValidatorRef = Core::MReference<ISettingValidator>;

// A new W under parent, named name, as a form makes its controls.
template <class W>
W* Named(const char* name, QWidget* parent) {
    auto* made = new W(parent);
    made->setObjectName(name);
    return made;
}

std::string Shown(const SettingControlRef& control) { return std::string(control->GetText().view()); }

// A validator that refuses every value.
class RefusingValidator : public ISettingValidator {
public:
    Core::MString Validate(Core::MString) override { throw std::runtime_error("refused"); }
};

class SettingControl : public ::testing::Test {
protected:
    template <class T>
    SettingControlRef Bind(T* control, const char* defaultValue = "", ValidatorRef validator = {}) {
        auto* adapter = new MSettingControl<T>(control, view, validator, defaultValue, "", [this] {
            ++reports;
            if (failInHandler) throw std::runtime_error("handler failed");
        });
        return SettingControlRef(adapter->GetReference());
    }
    // Waits for the report of the person's last edit.
    void WaitForReport(int expected) { ASSERT_TRUE(QTest::qWaitFor([&] { return reports == expected; }, 30000)); }

    QWidget form;
    SettingsRef view{new MSettingsView};
    TestNodeRef root = Make("001");
    int reports = 0;
    bool failInHandler = false;
};

}  // namespace

TEST_F(SettingControl, ACheckBoxShowsTrueInAnyCaseAndOneAndReadsOneOrZero) {
    auto* box = Named<QCheckBox>("Weekdays", &form);
    const SettingControlRef adapter = Bind(box);
    const std::vector<std::pair<const char*, bool>> table = {
        {"true", true}, {"TrUe", true}, {"1", true}, {"0", false}, {"", false}, {"yes", false}, {"2", false}};
    for (const auto& [value, checked] : table) {
        adapter->SetValue(value);
        EXPECT_EQ(box->isChecked(), checked) << value;
        EXPECT_EQ(Shown(adapter), checked ? "1" : "0") << value;
    }
}

TEST_F(SettingControl, APanelShowsAndReadsItsBoxesByNameInChildOrder) {
    auto* panel = Named<QFrame>("PDaysOfWeek", &form);
    for (const char* name : {"d1", "d2", "d3", "d4", "d5", "d6", "d0"}) Named<QCheckBox>(name, panel);
    Named<QLineEdit>("x1", panel);  // not a box: left alone
    const SettingControlRef adapter = Bind(panel, "1");
    const auto box = [&](const char* name) { return panel->findChild<QCheckBox*>(name); };

    adapter->SetValue("1,3");
    EXPECT_TRUE(box("d1")->isChecked());
    EXPECT_TRUE(box("d3")->isChecked());
    EXPECT_FALSE(box("d2")->isChecked());
    EXPECT_FALSE(box("d0")->isChecked());
    adapter->SetText(" 1,3 ");  // a blank beside a token matches no box
    EXPECT_EQ(Shown(adapter), "");
    adapter->SetText("5,2");
    EXPECT_EQ(Shown(adapter), "2,5");
    adapter->SetText("6,0");
    EXPECT_EQ(Shown(adapter), "6,0");  // Sunday comes last, as the form orders its boxes
    adapter->SetText("");
    EXPECT_EQ(std::string(adapter->GetValue().view()), "1");  // nothing ticked reads as the default
}

// Both combo kinds over "Never", "Daily", "Weekly", "Monthly", starting at
// "Monthly"; the extended kind keeps its choice when nothing matches.
TEST_F(SettingControl, BothComboKindsChooseByPrefixThenContainment) {
    auto* plain = Named<QComboBox>("Type", &form);
    auto* extended = Named<ComboBoxEx>("TypeEx", &form);
    const SettingControlRef plainAdapter = Bind(plain);
    const SettingControlRef extendedAdapter = Bind(extended);
    const struct {
        const char* value;
        const char* plain;
        const char* extended;
    } table[] = {
        {"", "Never", "Never"},
        {"Da", "Daily", "Daily"},
        {"run weekly at night", "Weekly", "Weekly"},
        {"Yearly", "Never", "Monthly"},
        {"daily", "Daily", "Daily"},
        {"MONTH", "Never", "Monthly"},
    };
    for (const auto& row : table) {
        for (QComboBox* combo : {plain, static_cast<QComboBox*>(extended)}) {
            combo->clear();
            combo->addItems({"Never", "Daily", "Weekly", "Monthly"});
            combo->setCurrentIndex(3);
        }
        plainAdapter->SetText(row.value);
        extendedAdapter->SetText(row.value);
        EXPECT_EQ(plain->currentText().toStdString(), row.plain) << row.value;
        EXPECT_EQ(extended->currentText().toStdString(), row.extended) << row.value;
    }
    // A caption reads as its value; a path stays whole.
    plain->clear();
    plain->addItems({"-i (Incremental)", "/home/ann (Documents)"});
    plainAdapter->SetText("-i");
    EXPECT_EQ(Shown(plainAdapter), "-i");
    plain->setCurrentIndex(1);
    EXPECT_EQ(Shown(plainAdapter), "/home/ann (Documents)");
}

TEST_F(SettingControl, TextKindsPassTheirTextThroughDefaultThenValidator) {
    auto* start = new MaskEdit("99:99:99", &form);
    start->setObjectName("StartTime");
    auto* days = Named<QSpinBox>("EveryDays", &form);
    days->setRange(1, 365);
    auto* timeout = Named<QTimeEdit>("Timeout", &form);
    timeout->setDisplayFormat("HH:mm:ss");
    auto* end = Named<QDateEdit>("EndDate", &form);
    auto* plain = Named<QLineEdit>("Name", &form);
    const SettingControlRef startAdapter = Bind(start, "", ValidatorRef(new MSettingValidatorTime));
    const SettingControlRef daysAdapter = Bind(days, "", ValidatorRef(new MSettingValidatorNumericRange(1, 365)));
    const SettingControlRef timeoutAdapter = Bind(timeout);
    const SettingControlRef endAdapter = Bind(end, "2100-01-01", ValidatorRef(new MSettingValidatorDate));
    const SettingControlRef plainAdapter = Bind(plain, "New Job");
    const std::string today = QDate::currentDate().toString("yyyy-MM-dd").toStdString();
    const struct {
        SettingControlRef adapter;
        const char* value;
        std::string shown;
    } table[] = {
        {startAdapter, "08:00:00", "08:00:00"},
        {startAdapter, "", "  :  :  "},
        {daysAdapter, "500", "365"},
        {daysAdapter, "0", "1"},
        {daysAdapter, "", "1"},
        {timeoutAdapter, "00:30:00", "00:30:00"},
        {endAdapter, "", "2100-01-01"},
        {endAdapter, "2024-01-10", "2024-01-10"},
        {endAdapter, "2024-13-01", today},
        {plainAdapter, "", "New Job"},
        {plainAdapter, "Offsite", "Offsite"},
    };
    for (const auto& row : table) {
        row.adapter->SetValue(row.value);
        EXPECT_EQ(Shown(row.adapter), row.shown) << row.adapter->GetName().view() << " " << row.value;
        EXPECT_EQ(std::string(row.adapter->GetValue().view()), row.shown) << row.value;
    }
    EXPECT_EQ(reports, 0);  // the adapters' own writes are never reported
}

TEST_F(SettingControl, ABurstOfEditsIsReportedOnceWithTheLastValue) {
    auto* edit = Named<QLineEdit>("Name", &form);
    const SettingControlRef adapter = Bind(edit);
    view->SetRoot(root);
    reports = 0;
    edit->setText("Off");
    // 5 ms pass between the two edits, with no event handled meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    edit->setText("Offsite");
    WaitForReport(1);
    EXPECT_EQ(ValueOf(root, "Name"), "Offsite");
    EXPECT_FALSE(QTest::qWaitFor([&] { return reports > 1; }, 50));

    // A report that fails leaves the adapter reporting.
    failInHandler = true;
    edit->setText("Nightly");
    WaitForReport(2);
    failInHandler = false;
    edit->setText("Weekly");
    WaitForReport(3);
    EXPECT_EQ(ValueOf(root, "Name"), "Weekly");
}

TEST_F(SettingControl, TheEchoOfAReportKeepsWhatThePersonTypedSinceAndTheCursor) {
    auto* edit = Named<QLineEdit>("Name", &form);
    Bind(edit);
    view->SetRoot(root);
    reports = 0;
    edit->setText("Off");
    WaitForReport(1);
    const NodeRef node = root->FindNode("Name", false);

    // The person types on, and before that edit is reported the node's
    // change from the first report comes back to the view.
    edit->setText("Offsite");
    view->Update(node);
    EXPECT_EQ(edit->text().toStdString(), "Offsite");
    WaitForReport(2);
    EXPECT_EQ(ValueOf(root, "Name"), "Offsite");

    edit->setCursorPosition(3);
    view->Update(node);
    EXPECT_EQ(edit->cursorPosition(), 3);

    // A value set elsewhere still replaces an edit not yet reported.
    edit->setText("Offsite 2");
    node->SetValue("Nightly");
    view->Update(node);
    EXPECT_EQ(edit->text().toStdString(), "Nightly");
    EXPECT_FALSE(QTest::qWaitFor([&] { return reports > 2; }, 50));
    EXPECT_EQ(ValueOf(root, "Name"), "Nightly");
}

TEST_F(SettingControl, FailuresCarryTheirIds) {
    EXPECT_TRUE(Holds(FailureText([&] { new MSettingControl<QCheckBox>(nullptr, view, {}, "", ""); }),
                      "21872315,70927155,null c"));
    EXPECT_TRUE(
        Holds(FailureText([&] { new MSettingControl<QFrame>(nullptr, view, {}, "", ""); }), "60277821,17988643,null c"));
    auto* edit = Named<QLineEdit>("Name", &form);
    EXPECT_TRUE(Holds(FailureText([&] { new MSettingControl<QLineEdit>(edit, SettingsRef(), {}, "", ""); }),
                      "21872315,97408695,null ptr"));
    EXPECT_FALSE(view->HasControl("Name"));  // a failed constructor registers nothing

    auto* box = Named<QCheckBox>("Weekends", &form);
    Core::MReference<MSettingControl<QCheckBox>> unbound(new MSettingControl<QCheckBox>(box, SettingsRef(), {}, "1"));
    EXPECT_TRUE(Holds(FailureText([&] { unbound->UseDefault(); }), "93340550,38547769,98356190,null settingsview"));
    EXPECT_TRUE(Holds(FailureText([&] { unbound->Commit(); }), "13499556,31017467,98356190,null settingsview"));

    const SettingControlRef combo = Bind(Named<QComboBox>("Type", &form));
    const SettingControlRef line = Bind(edit);
    const SettingControlRef refusing = Bind(Named<QLineEdit>("Refused", &form), "", ValidatorRef(new RefusingValidator));
    delete form.findChild<QComboBox*>("Type");
    delete edit;
    EXPECT_TRUE(Holds(FailureText([&] { combo->GetText(); }), "35403446,52932055,null c"));
    EXPECT_TRUE(Holds(FailureText([&] { combo->SetText("x"); }), "15852844,52932055,null c"));
    EXPECT_TRUE(Holds(FailureText([&] { line->GetText(); }), "90191296,13287819,null c"));
    EXPECT_TRUE(Holds(FailureText([&] { line->SetValue("x"); }), "33578503,67505243,94676150,52932055,null c"));
    EXPECT_TRUE(Holds(FailureText([&] { refusing->SetValue("x"); }), "33578503,67505243,12915248,Unknown Error"));
}

// Bulk binding over a form: a rule box named "_Rule" holds the combo box
// "Start"; beside it a combo box with the tag -1, an editable combo box and a
// spin box, whose inner edits are Qt's.
class BulkBinding : public SettingControl {
protected:
    void SetUp() override {
        type = Named<QComboBox>("Type", &form);
        type->addItems({"Never", "Daily"});
        auto* skipped = Named<ComboBoxEx>("BackupType", &form);
        SetTag(skipped, -1);
        auto* editable = Named<QComboBox>("Target", &form);
        editable->setEditable(true);
        Named<QSpinBox>("EveryDays", &form);
        rule = Named<QWidget>("_Rule", &form);
        start = Named<QComboBox>("Start", rule);
        SetTag(start, 0);
    }
    QComboBox* type = nullptr;
    QWidget* rule = nullptr;
    QComboBox* start = nullptr;
};

TEST_F(BulkBinding, BindsEachNamedControlOnceUnderItsPrefix) {
    const struct {
        const char* path;
        const char* startName;
        const char* typeName;
    } table[] = {{"", "Rule/Start", "Type"}, {"Jobs", "Jobs/Start", "Jobs/Type"}, {"Jobs/", "Jobs/Start", "Jobs/Type"}};
    for (const auto& row : table) {
        SettingsRef fresh(new MSettingsView);
        AddControls<QComboBox>(fresh, &form, {}, "", row.path);
        EXPECT_TRUE(fresh->HasControl(row.startName)) << row.path;
        EXPECT_TRUE(fresh->HasControl(row.typeName)) << row.path;
        EXPECT_FALSE(fresh->HasControl("BackupType")) << row.path;  // tag -1
    }
    // A second call binds nothing: a validator that refuses everything would
    // fail the next showing of a root.
    AddControls<QComboBox>(view, &form, {}, "", "");
    AddControls<QComboBox>(view, &form, ValidatorRef(new RefusingValidator), "", "");
    EXPECT_EQ(FailureText([&] { view->SetRoot(root); }), "<no failure>");
    EXPECT_EQ(ValueOf(root, "Type"), "Never");
    EXPECT_EQ(ValueOf(root, "Rule/Start"), "");

    // No inner edit of a spin or combo box is bound as a line edit.
    SettingsRef lines(new MSettingsView);
    Named<QLineEdit>("Comment", &form);
    AddControls<QLineEdit>(lines, &form, {}, "", "");
    TestNodeRef other = Make("002");
    lines->SetRoot(other);
    EXPECT_EQ(other->GetChildCount(), 1);
    EXPECT_EQ(ValueOf(other, "Comment"), "");
}

TEST_F(BulkBinding, AShortUnderscoreNameSetsNoPrefixAndANullParentFails) {
    rule->setObjectName("_x");
    AddControls<QComboBox>(view, &form, {}, "", "");
    EXPECT_TRUE(view->HasControl("Start"));
    EXPECT_TRUE(Holds(FailureText([&] { AddControls<QComboBox>(view, nullptr, {}, "", ""); }), "54532095,18408926,null parent"));
}
