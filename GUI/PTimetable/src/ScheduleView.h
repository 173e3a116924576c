// The form of the page "Schedule": the editor of one rule of the current job
// at the top, the list of the job's rules below it on the left (shown from two
// rules on) and a calendar on the right that marks the days the selected rule
// runs on (shown while its type is not "Never").
//
// A rule is a child of the job's node "Schedule", named "001", "002" and so
// on; the form holds no schedule data of its own. Its views are built on the
// first tick of its 100 ms update timer, shown or not, and do their regular
// work on later ticks only while the form is the page on screen.
//
// Everything here runs on the main thread.
#pragma once

#include "ComboBoxEx.h"
#include "IDomainObject.h"
#include "MaskEdit.h"
#include "Object/MReference.h"
#include "kit/CollapsiblePanel.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace Timetable {

class MSchedulePage;
class PreviewCalendar;

class TScheduleView : public QWidget {
public:
    // A form without a parent, as the plug-in makes it; the frame docks it.
    TScheduleView();
    // Takes the page off the registry's observers and off the job.
    ~TScheduleView() override;

    // The page object of this form.
    Core::MReference<MSchedulePage> Page() const;

    // The rule editor.
    QGroupBox* Rule;
    QWidget* PRule;
    QWidget* PType;
    QComboBox* Type;
    QWidget* PStartTime;
    MaskEdit* StartTime;
    QLabel* Image11;  // the spinner beside the start time
    QFrame* PDaysOfWeek;
    QFrame* PDaysOfMonth;
    QWidget* PAdvanced;  // hidden for good, and with it everything below
    Kit::CollapsiblePanel* Advanced;
    QWidget* PIAdvanced;
    QWidget* PEveryWeeks;
    QSpinBox* EveryWeeks;
    QWidget* PEveryDays;
    QSpinBox* EveryDays;
    QWidget* PanelBackupType;
    ComboBoxEx* BackupType;
    QWidget* PBeginEnd;
    QDateEdit* BeginDate;
    QDateEdit* EndDate;
    QWidget* PDayFilter;
    QCheckBox* Weekdays;
    QCheckBox* Weekends;
    QWidget* PTimeout;
    QTimeEdit* Timeout;
    QWidget* Panel10;
    QPushButton* add_rule;
    // The rule list and the preview.
    QWidget* Panel1;
    QGroupBox* RuleList;
    QTreeWidget* lview;
    QPushButton* remove_rule;
    QLabel* backIcon;  // the mark of a run day
    QGroupBox* Preview;
    PreviewCalendar* pc;
    QLabel* save_job;  // the glyph of the command "save"
    QTimer* update;

    void updateTimer();
    // Adds a rule after the highest id and shows it in the editor.
    void add_ruleClick();
    // Removes the selected rule, unless it is the last, and renumbers the rest.
    void remove_ruleClick();
    // The person chose another type: every rule's job-runner argument is
    // written again and the calendar repainted.
    void TypeChange();
    // A press on the spinner at height y: the start time steps by the caret.
    void Image11MouseDown(int y);
    // What a key typed into the type box stands for: a to z as capitals.
    static QString TypeKeyPress(const QString& typed);

    // Whether job has a rule whose type is set and not "Never".
    static bool HasActiveSchedule(const NodeRef& job);

private:
    void BuildRuleEditor(QVBoxLayout* form);
    void BuildAdvancedRows();
    void BuildListAndPreview(QVBoxLayout* form);
    void BuildViews();
    void BindRuleEditor();
    void RegularWork();
    void RefreshPreview();
    void FollowFocus(QWidget* control);

    bool eventFilter(QObject* watched, QEvent* event) override;

    Core::MReference<MSchedulePage> page_;
    int shownRuleId_ = 0;  // the rule the calendar shows
};

}  // namespace Timetable
