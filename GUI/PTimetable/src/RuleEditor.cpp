// The rule editor of the form: its rows, the bindings of its controls to the
// rule's values, the filters that show the rows a type uses, and its
// handlers.
#include "MSchedulePage.h"
#include "MSettingControl.h"
#include "MSettingFilter.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "PreviewCalendar.h"
#include "ScheduleText.h"
#include "ScheduleView.h"
#include "kit/ObjectNames.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace Timetable {

namespace {

// A row of the editor: a named panel with its place among its siblings.
QWidget* Row(const char* name, int tag, QWidget* parent, QVBoxLayout* rows) {
    // Rows stand in the order of the calls, because addWidget appends. The tag is a number kept on
    // the row and does not move it in the layout.
    auto* row = Kit::MakeNamed<QFrame>(name, parent);
    SetTag(row, tag);
    rows->addWidget(row);
    return row;
}

// Gives the row its layout, so it can be called once per row. The caption has a fixed width of
// 110, which lines up the first controls of all rows built this way; the day grid uses the same
// width for its own label.
QHBoxLayout* LineOf(QWidget* row, const char* caption) {
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 2, 8, 2);
    auto* label = new QLabel(caption, row);
    label->setFixedWidth(110);
    line->addWidget(label);
    return line;
}

// The spinner's picture: an arrow up over an arrow down, 12 by 21.
QPixmap SpinnerPicture() {
    // The up arrow covers y 2 to 8 and the down arrow y 12 to 18. Image11MouseDown splits the
    // picture at y 10, in the gap between them, so a new drawing has to keep that gap or change
    // the split.
    QPixmap picture(12, 21);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 60, 60));
    painter.drawPolygon(QPolygon({QPoint(1, 8), QPoint(6, 2), QPoint(11, 8)}));
    painter.drawPolygon(QPolygon({QPoint(1, 12), QPoint(6, 18), QPoint(11, 12)}));
    return picture;
}

// The timeout in its time mode: the arrows step by ten minutes.
class TimeoutEdit : public QTimeEdit {
public:
    using QTimeEdit::QTimeEdit;
    // One step is 600 seconds whichever section holds the caret: 01:00:00 becomes 01:10:00. The
    // base class would step just the current section.
    void stepBy(int steps) override { setTime(time().addSecs(steps * 600)); }
};

template <class Box>
Box* Boxed(const char* name, const char* caption, QWidget* parent) {
    auto* box = Kit::MakeNamed<Box>(name, parent);
    box->setText(caption);
    return box;
}

}  // namespace

// Builds the rows from top to bottom and hides those that depend on the type; BindRuleEditor later
// adds the filters that choose among them. No value is bound here, because the settings view does
// not exist until BuildViews runs.
void TScheduleView::BuildRuleEditor(QVBoxLayout* form) {
    Rule = Kit::MakeNamed<QGroupBox>("Rule", this);
    Rule->setTitle(" Schedule Rule ");
    auto* ruleLayout = new QVBoxLayout(Rule);
    PRule = Kit::MakeNamed<QWidget>("PRule", Rule);
    auto* rows = new QVBoxLayout(PRule);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    ruleLayout->addWidget(PRule);
    form->addWidget(Rule);

    PType = Row("PType", 0, PRule, rows);
    QHBoxLayout* typeLine = LineOf(PType, "Schedule Type");
    typeLine->addWidget(new QLabel("Run this Job", PType));
    Type = Kit::MakeNamed<QComboBox>("Type", PType);
    // These texts are also the stored values. The filters in BindRuleEditor, RunDays and the
    // preview's visibility test compare with the same words, so a changed text must be changed
    // there too.
    Type->addItems({"Never", "Daily", "Weekly", "Monthly"});
    typeLine->addWidget(Type);
    typeLine->addStretch(1);

    PStartTime = Row("PStartTime", 1, PRule, rows);
    QHBoxLayout* startLine = LineOf(PStartTime, "Start Time");
    StartTime = new MaskEdit("99:99:99", PStartTime);
    StartTime->setObjectName("StartTime");
    StartTime->setFixedWidth(80);
    startLine->addWidget(StartTime);
    Image11 = Kit::MakeNamed<QLabel>("Image11", PStartTime);
    Image11->setPixmap(SpinnerPicture());
    Image11->setFixedSize(12, 21);
    // A QLabel has no click signal, so presses on the picture are caught in eventFilter.
    Image11->installEventFilter(this);
    startLine->addWidget(Image11);
    startLine->addWidget(new QLabel("( Time of Day in 24 Hour format to Start Job )", PStartTime));
    startLine->addStretch(1);
    PStartTime->hide();

    // The cast holds because Row makes a QFrame and returns it as a plain QWidget. The frame type
    // is needed later, when the whole row is bound as one control.
    PDaysOfWeek = static_cast<QFrame*>(Row("PDaysOfWeek", 2, PRule, rows));
    QHBoxLayout* weekLine = LineOf(PDaysOfWeek, "Days of Week");
    // Sunday stands last on screen but has number 0 in its name, the same number Midnight gives it
    // for the library.
    const std::pair<const char*, const char*> days[] = {{"d1", "Mon"}, {"d2", "Tue"}, {"d3", "Wed"}, {"d4", "Thu"},
                                                         {"d5", "Fri"}, {"d6", "Sat"}, {"d0", "Sun"}};
    for (const auto& [name, caption] : days) weekLine->addWidget(Boxed<QCheckBox>(name, caption, PDaysOfWeek));
    PDaysOfWeek->findChild<QCheckBox*>("d1")->setChecked(true);
    weekLine->addStretch(1);
    PDaysOfWeek->hide();

    PDaysOfMonth = static_cast<QFrame*>(Row("PDaysOfMonth", 3, PRule, rows));
    auto* monthGrid = new QGridLayout(PDaysOfMonth);
    monthGrid->setContentsMargins(8, 2, 8, 2);
    auto* monthLabel = new QLabel("Days of Month", PDaysOfMonth);
    monthLabel->setFixedWidth(110);
    monthGrid->addWidget(monthLabel, 0, 0);
    // Three lines of days, with column 0 kept for the label. Day 17 goes to row 1, column 7; day
    // 31 goes to row 2, column 11, so the last line is one box longer than the others.
    for (int day = 1; day <= 31; ++day) {
        // Held in a variable because Boxed takes a bare character pointer, which must stay valid
        // during the call.
        const QByteArray name = "m" + QByteArray::number(day);
        auto* box = Boxed<QCheckBox>(name.constData(), QByteArray::number(day).constData(), PDaysOfMonth);
        const int row = day <= 10 ? 0 : day <= 20 ? 1 : 2;
        const int column = day <= 10 ? day : day <= 20 ? day - 10 : day - 20;
        monthGrid->addWidget(box, row, column);
    }
    PDaysOfMonth->findChild<QCheckBox*>("m1")->setChecked(true);
    PDaysOfMonth->hide();

    PAdvanced = Row("PAdvanced", 4, PRule, rows);
    auto* advancedLayout = new QVBoxLayout(PAdvanced);
    advancedLayout->setContentsMargins(0, 0, 0, 0);
    // The panel must exist before BuildAdvancedRows, which puts its rows into the panel's content
    // widget.
    Advanced = Kit::MakeNamed<Kit::CollapsiblePanel>("Advanced", PAdvanced);
    Advanced->SetCaption("Advanced");
    Advanced->SetFullHeight(227);
    advancedLayout->addWidget(Advanced);
    BuildAdvancedRows();
    PAdvanced->hide();
}

// Fills the content of the Advanced panel and ends by installing the event filter on the controls.
// Call it after BuildRuleEditor has made both Advanced and Type, since Type is among those
// controls.
void TScheduleView::BuildAdvancedRows() {
    PIAdvanced = Kit::MakeNamed<QWidget>("PIAdvanced", Advanced->Content());
    auto* contentLayout = new QVBoxLayout(Advanced->Content());
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(PIAdvanced);
    auto* rows = new QVBoxLayout(PIAdvanced);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    PEveryWeeks = Row("PEveryWeeks", 0, PIAdvanced, rows);
    QHBoxLayout* weeksLine = LineOf(PEveryWeeks, "Interval");
    weeksLine->addWidget(new QLabel("Run Job Every", PEveryWeeks));
    EveryWeeks = Kit::MakeNamed<QSpinBox>("EveryWeeks", PEveryWeeks);
    // The same limits are given to the validator in BindRuleEditor; change both together, or the
    // box and the check disagree.
    EveryWeeks->setRange(1, 52);
    weeksLine->addWidget(EveryWeeks);
    weeksLine->addWidget(new QLabel("Weeks", PEveryWeeks));

    PEveryDays = Row("PEveryDays", 1, PIAdvanced, rows);
    QHBoxLayout* daysLine = LineOf(PEveryDays, "Interval");
    daysLine->addWidget(new QLabel("Run Job Every", PEveryDays));
    EveryDays = Kit::MakeNamed<QSpinBox>("EveryDays", PEveryDays);
    // Paired with the validator range 1 to 365 in BindRuleEditor.
    EveryDays->setRange(1, 365);
    daysLine->addWidget(EveryDays);
    daysLine->addWidget(new QLabel("Days", PEveryDays));

    PanelBackupType = Row("PanelBackupType", 2, PIAdvanced, rows);
    QHBoxLayout* typeLine = LineOf(PanelBackupType, "Job Options");
    BackupType = Kit::MakeNamed<ComboBoxEx>("BackupType", PanelBackupType);
    BackupType->addItems({"(Job Default)", "-t (Total)", "-i (Incremental)", "-d (Differential)"});
    SetTag(BackupType, -1);  // bound by hand, to "Args"
    typeLine->addWidget(BackupType);
    typeLine->addWidget(new QLabel("( Override Job Settings for this Rule )", PanelBackupType));
    PanelBackupType->hide();

    PBeginEnd = Row("PBeginEnd", 3, PIAdvanced, rows);
    QHBoxLayout* intervalLine = LineOf(PBeginEnd, "Rule Interval");
    intervalLine->addWidget(new QLabel("This rule is active from", PBeginEnd));
    // Dates are shown as they are stored, so that a picked date keeps its form.
    BeginDate = Kit::MakeNamed<QDateEdit>("BeginDate", PBeginEnd);
    EndDate = Kit::MakeNamed<QDateEdit>("EndDate", PBeginEnd);
    for (QDateEdit* date : {BeginDate, EndDate}) {
        // The same form as the default end date given in BindRuleEditor, year first with two-digit
        // month and day.
        date->setDisplayFormat("yyyy-MM-dd");
        date->setCalendarPopup(true);
    }
    intervalLine->addWidget(BeginDate);
    intervalLine->addWidget(new QLabel("to", PBeginEnd));
    intervalLine->addWidget(EndDate);

    PDayFilter = Row("PDayFilter", 4, PIAdvanced, rows);
    QHBoxLayout* filterLine = LineOf(PDayFilter, "Filter");
    Weekdays = Boxed<QCheckBox>("Weekdays", "Run on Weekdays", PDayFilter);
    Weekends = Boxed<QCheckBox>("Weekends", "Run on Weekends", PDayFilter);
    for (QCheckBox* box : {Weekdays, Weekends}) {
        // Both start checked, which agrees with the default "1" they are bound with.
        box->setChecked(true);
        filterLine->addWidget(box);
    }

    PTimeout = Row("PTimeout", 5, PIAdvanced, rows);
    QHBoxLayout* timeoutLine = LineOf(PTimeout, "Timeout");
    // Made as a TimeoutEdit for its ten-minute step, but bound as a plain QTimeEdit, since stepBy
    // is virtual and still reaches the override.
    Timeout = Kit::MakeNamed<TimeoutEdit>("Timeout", PTimeout);
    Timeout->setDisplayFormat("HH:mm:ss");
    timeoutLine->addWidget(Timeout);
    timeoutLine->addWidget(new QLabel("( Time period during which the scheduled job can start )", PTimeout));

    Panel10 = Row("Panel10", 5, PIAdvanced, rows);
    auto* addLine = new QHBoxLayout(Panel10);
    add_rule = Boxed<QPushButton>("add_rule", "Add Rule", Panel10);
    add_rule->setFlat(true);
    connect(add_rule, &QPushButton::clicked, this, [this] { add_ruleClick(); });
    addLine->addWidget(add_rule);
    addLine->addWidget(new QLabel("( Add a New Schedule Rule )", Panel10));

    // These controls report focus changes through eventFilter, and Type its key presses as well. A
    // control added to the editor is not followed until it is listed here.
    for (QWidget* control : std::initializer_list<QWidget*>{Type, EveryWeeks, EveryDays, BeginDate, EndDate, BackupType, Timeout})
        control->installEventFilter(this);
}

// Ties each control to a named value of the rule. BuildViews calls it once the settings view is
// set, because both the bindings and the filters are handed that view. The controls must already
// be built.
void TScheduleView::BindRuleEditor() {
    const auto view = Core::MReference<MSettingsView>(page_->settingsView);
    using Validator = Core::MReference<ISettingValidator>;
    // One time check serves both StartTime and Timeout, and one date check both dates.
    const Validator time(new MSettingValidatorTime);
    const Validator date(new MSettingValidatorDate);
    new MSettingControl<ComboBoxEx>(BackupType, view, {}, "", "Args");
    new MSettingControl<MaskEdit>(StartTime, view, time, "", "StartTime");
    new MSettingControl<QTimeEdit>(Timeout, view, time, "", "Timeout");
    new MSettingControl<QSpinBox>(EveryDays, view, Validator(new MSettingValidatorNumericRange(1, 365)), "",
                                  "EveryDays");
    new MSettingControl<QSpinBox>(EveryWeeks, view, Validator(new MSettingValidatorNumericRange(1, 52)), "",
                                  "EveryWeeks");
    // The type box is the form's only combo box; bound here, in its place
    // among the bulk bindings, so that its report runs TypeChange.
    new MSettingControl<QComboBox>(Type, view, {}, "", "Type", [this] { TypeChange(); });
    AddControls<QComboBox>(view, this, {}, "", "");
    AddControls<ComboBoxEx>(view, this, {}, "", "");
    AddControls<QLineEdit>(view, this, {}, "", "");
    new MSettingControl<QDateEdit>(BeginDate, view, date, "", "BeginDate");
    // The default end lies far ahead, while BeginDate has an empty default.
    new MSettingControl<QDateEdit>(EndDate, view, date, "2100-01-01", "EndDate");
    new MSettingControl<QCheckBox>(Weekdays, view, {}, "1", "Weekdays");
    new MSettingControl<QCheckBox>(Weekends, view, {}, "1", "Weekends");
    // The frame with all its boxes is bound as one control to one value. RunDays reads that value
    // as a single string and passes it to the library.
    new MSettingControl<QFrame>(PDaysOfWeek, view, {}, "1", "DaysOfTheWeek");
    new MSettingControl<QFrame>(PDaysOfMonth, view, {}, "1", "DaysOfTheMonth");

    // Each entry is a condition on the rule's Type. For "Weekly" those of Advanced, PStartTime,
    // PDaysOfWeek, PEveryWeeks, PanelBackupType and PBeginEnd hold; for "Never" none does.
    // PTimeout and Panel10 have no entry because they lie inside Advanced and go with it.
    const std::pair<QWidget*, std::pair<const char*, const char*>> filters[] = {
        {Advanced, {"!=", "Never"}},
        {PStartTime, {"in", "Daily,Weekly,Monthly"}},
        {PDaysOfWeek, {"=", "Weekly"}},
        {PDaysOfMonth, {"=", "Monthly"}},
        {PEveryWeeks, {"=", "Weekly"}},
        {PEveryDays, {"=", "Daily"}},
        {PDayFilter, {"=", "Daily"}},
        {PanelBackupType, {"!=", "Never"}},
        {PBeginEnd, {"in", "Daily,Weekly,Monthly"}},
    };
    for (const auto& [control, condition] : filters)
        page_->settingsView->AddView(ViewRef(new MSettingFilter(control, "Type", condition.first, condition.second)));
}

// Runs when the type box reports a change. It writes the runner arguments of every valid rule of
// the job, not just the one edited, and then repaints the calendar. Without a valid job the
// repaint is all that happens.
void TScheduleView::TypeChange() {
    const JobNodeRef job = page_->currentJob;
    if (job.IsValid()) {
        job->Update(NodeRef());
        const NodeRef schedule = job->FindNode("Schedule", false);
        const int count = schedule.IsValid() ? schedule->GetChildCount() : 0;
        for (int i = 0; i < count; ++i) {
            const JobNodeRef rule(schedule->GetChild(i));
            if (!rule.IsValid()) continue;
            const std::string id(rule->GetName().view());
            const NodeRef args = job->AddNode(Core::MPathString(("Schedule/" + id + "/Args").c_str()), "");
            // For a job named Offsite and rule 001 this stores: Offsite.xml -r001.
            args->SetValue(JobRunArguments(job->GetName().view(), id).c_str());
        }
    }
    // The repaint alone does not empty the cached day mask; RefreshPreview does that through
    // Forget when a change has been announced.
    pc->Redraw();
}

// Steps the part of the time the caret is in. With the caret at 4, a press on the upper arrow
// turns 08:55:00 into 09:00:00: the minutes reach 65, fall to 0 and carry an hour.
void TScheduleView::Image11MouseDown(int y) {
    // Caret and selection are read before the text is replaced and put back afterwards, so that
    // repeated presses go on stepping the same part.
    const int caret = StartTime->cursorPosition();
    const int selectionStart = StartTime->selectionStart();
    const int selectionLength = StartTime->selectionLength();
    const std::string stepped =
        StepStartTime(StartTime->ShownText().toStdString(), caret, y < 10);
    StartTime->setText(QString::fromStdString(stepped));
    // The start is -1 when nothing is selected. Setting a selection also places the caret, so the
    // caret is restored by itself only in the other case.
    if (selectionStart >= 0)
        StartTime->setSelection(selectionStart, selectionLength);
    else
        StartTime->setCursorPosition(caret);
}

// Turns a single letter a to z into its capital, "w" into "W". Longer, empty or other text comes
// back unchanged, which tells eventFilter that there is nothing to replace.
QString TScheduleView::TypeKeyPress(const QString& typed) {
    if (typed.size() == 1 && typed[0] >= QLatin1Char('a') && typed[0] <= QLatin1Char('z')) return typed.toUpper();
    return typed;
}

// Records the name of the control that has the focus, or an empty name for a null control. Qt
// sends the focus-out of the old control before the focus-in of the new one, so after a move the
// new name stands.
void TScheduleView::FollowFocus(QWidget* control) {
    const Core::MString name = control != nullptr ? FromQt(control->objectName()) : Core::MString("");
    Core::IObjectRegistry::GetInstance()->SetString(Core::MString(kPageName) + "/current_control", name);
}

bool TScheduleView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image11 && event->type() == QEvent::MouseButtonPress) {
        // The position is relative to the picture itself, as Image11MouseDown expects.
        Image11MouseDown(static_cast<QMouseEvent*>(event)->position().toPoint().y());
        return true;
    }
    if (watched == Type && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = TypeKeyPress(key->text());
        // The replacement sent below passes through this filter again. Its text is a capital by
        // then, so the test fails and the event goes on to the box; without the test the filter
        // would call itself without end.
        if (text != key->text()) {
            QKeyEvent capital(QEvent::KeyPress, key->key(), key->modifiers() | Qt::ShiftModifier, text);
            QCoreApplication::sendEvent(Type, &capital);
            // The original key press is dropped, or the box would receive the letter twice.
            return true;
        }
    }
    // The cast relies on the filter being installed on widgets only. Focus events are noted here
    // and still passed on, so the control handles them as usual.
    if (event->type() == QEvent::FocusIn) FollowFocus(static_cast<QWidget*>(watched));
    if (event->type() == QEvent::FocusOut) FollowFocus(nullptr);
    return QWidget::eventFilter(watched, event);
}

}  // namespace Timetable
