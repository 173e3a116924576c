// The form's construction, its update cycle and the rule list.
#include "ScheduleView.h"

#include "ColorTranslator.h"
#include "ItemRoles.h"
#include "MListView.h"
#include "MSchedulePage.h"
#include "MSettingsView.h"
#include "MViewHandlerImpl.h"
#include "Object/Exception.h"
#include "PreviewCalendar.h"
#include "QtText.h"
#include "ScheduleText.h"
#include "Uitools.h"
#include "kit/FormHandlers.h"
#include "kit/NumberedRows.h"
#include "kit/ObjectNames.h"
#include "kit/PageIcon.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace Timetable {

namespace {

// Whether rule is one of the schedule's rules now.
bool IsRuleOf(const NodeRef& schedule, const NodeRef& rule) {
    // Compares ids, not references, and gives false for an invalid schedule or rule as well as for
    // a rule that has been taken out.
    if (!schedule.IsValid() || !rule.IsValid()) return false;
    for (int i = 0; i < schedule->GetChildCount(); ++i)
        if (const NodeRef child = schedule->GetChild(i); child.IsValid() && child->GetId32() == rule->GetId32()) return true;
    return false;
}

// The mark of a run day: a green disc.
QPixmap RunDayMark() {
    // The disc keeps one clear pixel on each side, which leaves room for its smooth edge within
    // the 16 by 16 picture.
    QPixmap mark(16, 16);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 160, 70));
    painter.drawEllipse(QRect(1, 1, 14, 14));
    return mark;
}

}  // namespace

TScheduleView::TScheduleView() {
    // The widgets come first, then the page that refers to them, and the timer last. The views and
    // bindings are not made here: a timer tick builds them once the page has asked for its setup.
    Core::Guarded(52792479, [&] {
        setObjectName("ScheduleView");
        setWindowTitle("ScheduleView");
        resize(731, 689);
        auto* form = new QVBoxLayout(this);
        form->setContentsMargins(0, 0, 0, 0);
        form->setSpacing(0);
        BuildRuleEditor(form);
        BuildListAndPreview(form);
        form->addStretch(1);

        QWidget* icons = Kit::AddPageIcon(this, "x-office-calendar")->parentWidget();
        save_job = Kit::MakeNamed<QLabel>("save_job", icons);
        save_job->setPixmap(Kit::Picture("document-save", 16));

        UiCommon::TranslateColors(this);
        page_ = Core::MReference<MSchedulePage>(new MSchedulePage(this));
        Advanced->Collapse();

        update = Kit::MakeNamed<QTimer>("update", this);
        // Ten ticks a second drive the form: setup, queued view updates, visibility and the
        // preview all run from updateTimer.
        update->setInterval(100);
        connect(update, &QTimer::timeout, this, [this] { updateTimer(); });
        update->start();
    });
}

TScheduleView::~TScheduleView() {
    // The timer stops first so that no tick meets a half-destroyed form. The page is then
    // detached, since Page hands out references to it and it can outlive this widget.
    Core::GuardedNoThrow(41503872, [&] {
        update->stop();
        if (page_.IsValid()) page_->Detach();
    });
}

Core::MReference<MSchedulePage> TScheduleView::Page() const { return page_; }

void TScheduleView::BuildListAndPreview(QVBoxLayout* form) {
    auto* spacer = Kit::MakeNamed<QWidget>("Panel11", this);
    spacer->setFixedHeight(6);
    form->addWidget(spacer);

    Panel1 = Kit::MakeNamed<QWidget>("Panel1", this);
    Panel1->setFixedHeight(210);
    auto* bottom = new QHBoxLayout(Panel1);
    bottom->setContentsMargins(0, 0, 0, 0);
    form->addWidget(Panel1);

    RuleList = Kit::MakeNamed<QGroupBox>("RuleList", Panel1);
    RuleList->setTitle(" Rule List ");
    RuleList->setFixedWidth(360);
    auto* listLayout = new QVBoxLayout(RuleList);
    auto* list = Kit::MakeNamed<QWidget>("PList", RuleList);
    auto* listInside = new QVBoxLayout(list);
    listInside->setContentsMargins(0, 0, 0, 0);
    lview = Kit::MakeNamed<QTreeWidget>("lview", list);
    lview->setHeaderLabels({"Name", "Type", "StartTime"});
    lview->setRootIsDecorated(false);
    lview->setSelectionBehavior(QAbstractItemView::SelectRows);
    lview->setSelectionMode(QAbstractItemView::SingleSelection);
    lview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lview->header()->resizeSection(0, 60);
    // Wide enough for a whole time of day ("22:00:00") beside its caption.
    const QFontMetrics metrics(lview->font());
    // The column fits the wider of a time and the caption, plus margins, and is never under 80.
    // With 70 pixels of text and a margin of 2 it becomes 70 + 4 + 16 = 90.
    const int timeWidth = std::max(metrics.horizontalAdvance("00:00:00"), metrics.horizontalAdvance("StartTime"));
    lview->header()->resizeSection(2, std::max(80, timeWidth + 2 * lview->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 16));
    lview->headerItem()->setData(1, ItemRole::FillsRow, true);  // "Type" takes the room the others leave
    lview->setSortingEnabled(true);
    // The leading zeros from RuleId make text order agree with number order up to 999, so 002
    // comes before 010.
    lview->sortByColumn(0, Qt::AscendingOrder);
    listInside->addWidget(lview);
    listLayout->addWidget(list, 1);
    auto* removeRow = Kit::MakeNamed<QWidget>("Panel12", RuleList);
    auto* removeLayout = new QHBoxLayout(removeRow);
    removeLayout->setContentsMargins(0, 0, 0, 0);
    remove_rule = Kit::MakeNamed<QPushButton>("remove_rule", removeRow);
    remove_rule->setText("Remove Target");
    remove_rule->setFlat(true);
    connect(remove_rule, &QPushButton::clicked, this, [this] { remove_ruleClick(); });
    removeLayout->addWidget(remove_rule);
    removeLayout->addWidget(Kit::MakeNamed<QLabel>("Label12", "( Remove Selected Target from List )", removeRow));
    backIcon = Kit::MakeNamed<QLabel>("backIcon", removeRow);
    backIcon->setPixmap(RunDayMark());
    // Never shown in the row: the label just holds the picture that the calendar takes as its mark
    // below.
    backIcon->hide();
    removeLayout->addStretch(1);
    listLayout->addWidget(removeRow);
    // Hidden until RegularWork finds more than one rule.
    RuleList->hide();
    // At the left of the panel also while the preview beside it is hidden.
    bottom->addWidget(RuleList, 0, Qt::AlignLeft);

    Preview = Kit::MakeNamed<QGroupBox>("Preview", Panel1);
    Preview->setTitle(" Schedule Preview ");
    auto* previewLayout = new QVBoxLayout(Preview);
    pc = new PreviewCalendar(Preview);
    pc->SetMark(backIcon->pixmap());
    // The calendar can be painted before BuildViews has made the list view, and this function even
    // runs before the page exists. The checks make such days unmarked instead of reaching through
    // an invalid reference.
    pc->SetRunDayTest([this](QDate day) {
        if (!page_.IsValid() || !page_->scheduleRoot.IsValid() || !page_->listView.IsValid()) return false;
        const JobNodeRef rule(page_->listView->GetCurrent());
        return rule.IsValid() && page_->Days().IsRunDay(day, rule);
    });
    previewLayout->addWidget(pc);
    Preview->hide();
    bottom->addWidget(Preview, 1);
}

// Makes the view handler, the list and the settings view for the page's schedule. The settings
// view must be stored in the page before BindRuleEditor, which reads it from there, and it is
// fully bound before it is added below the list.
void TScheduleView::BuildViews() {
    MSchedulePage& page = *page_;
    page.viewHandler = Core::MReference<IViewHandler>(new MViewHandlerImpl);
    page.listView = ViewRef(new MListView(lview));
    page.listView->SetName("schedule listview");
    page.viewHandler->AddView(page.listView);
    page.viewHandler->SetRoot(page.scheduleRoot);
    page.settingsView = ViewRef(new MSettingsView);
    page.settingsView->SetName("rule settings view");
    BindRuleEditor();
    page.listView->AddView(page.settingsView);
    page.Publish();
    pc->setSelectedDate(QDate::currentDate());
    // Turns the calendar to the present month.
    pc->setCurrentPage(QDate::currentDate().year(), QDate::currentDate().month());
}

// One tick. Setup takes the place of the regular work in its tick; the preview check runs in both
// cases, and also while the page is not visible.
void TScheduleView::updateTimer() {
    if (!page_.IsValid()) return;
    if (page_->setupPending) {
        // Cleared before the views are built, so that a setup which fails halfway is not started
        // again at the next tick.
        page_->setupPending = false;
        Kit::RunHandler(39689128, [&] { BuildViews(); });
    } else if (UiCommon::PageIsVisible(this)) {
        RegularWork();
    }
    Kit::RunHandler(65111007, [&] { RefreshPreview(); });
}

// Keeps the form in step with the job in a fixed order: a requested refresh, the queued updates,
// the current rule, then what is shown. The last two steps read the current rule and the rule
// count, so they come after the updates that may change them.
void TScheduleView::RegularWork() {
    MSchedulePage& page = *page_;
    Kit::RunHandler(94237400, [&] {
        // The exchange reads and clears the request in one step, so one made from elsewhere just
        // afterwards is kept for the next tick. It comes first in the condition, so the request is
        // used up even when there is no handler yet.
        if (page.refreshRequested.exchange(false) && page.viewHandler.IsValid()) page.viewHandler->Refresh();
    });
    // The queue first: a rule can be made current only once it has its row.
    Kit::RunHandler(24989199, [&] {
        if (page.viewHandler.IsValid()) page.viewHandler->DoUpdate();
        const NodeRef root = page.scheduleRoot;
        // A removed rule stays the list's current object: the list has then
        // no current rule of the job's, and the first one takes its place.
        if (page.listView.IsValid() && !IsRuleOf(root, page.listView->GetCurrent()) && root.IsValid() &&
            root->GetChildCount() > 0)
            page.listView->SetCurrent(root->GetChild(0));
    });
    Kit::RunHandler(10452232, [&] {
        const NodeRef rule = page.listView.IsValid() ? page.listView->GetCurrent() : NodeRef();
        const NodeRef type = rule.IsValid() ? rule->FindChild("Type") : NodeRef();
        if (!type.IsValid()) return;
        // The preview is hidden for a rule that never runs. Without a type node the step returns
        // earlier and leaves the preview as it is.
        const bool never = type->GetValue() == "Never";
        // isHidden tells the widget's own state. isVisible would also be false while a parent is
        // hidden and would lead to needless calls.
        if (never && !Preview->isHidden()) Preview->hide();
        if (!never && Preview->isHidden()) Preview->show();
    });
    Kit::RunHandler(74993075, [&] {
        const NodeRef root = page.scheduleRoot;
        if (!root.IsValid()) return;
        const int rules = root->GetChildCount();
        // A single rule needs no list. With no rule at all neither line applies and the list stays
        // as it was.
        if (rules == 1 && !RuleList->isHidden()) RuleList->hide();
        if (rules > 1 && RuleList->isHidden()) RuleList->show();
    });
}

// The calendar shows the current rule anew when the rule, its values or the
// job changed.
void TScheduleView::RefreshPreview() {
    const NodeRef rule = page_->listView.IsValid() ? page_->listView->GetCurrent() : NodeRef();
    // Id 0 stands for no current rule, so losing the rule also counts as a change.
    const int ruleId = rule.IsValid() ? rule->GetId32() : 0;
    const bool changed = MSchedulePage::CalendarChanged().load();
    if (ruleId == shownRuleId_ && !changed) return;
    shownRuleId_ = ruleId;
    // The flag is cleared before the repaint, so a change announced while painting is seen at the
    // next tick. Forget must come before Redraw, or the cells would be painted from the old mask.
    MSchedulePage::CalendarChanged().store(false);
    page_->Days().Forget();
    pc->Redraw();
}

// Adds a rule and makes it current, which brings its values into the editor.
void TScheduleView::add_ruleClick() {
    Kit::RunHandler(80694749, [&] {
        if (!page_.IsValid() || !page_->scheduleRoot.IsValid()) return;
        const JobNodeRef root = page_->scheduleRoot;
        // With rules 001, 002 and 005 the new one is 006: the highest number counts, not the gap.
        const NodeRef rule = root->AddNode(Core::MPathString(NextRuleId(Kit::ChildNames(root)).c_str()), "");
        rule->Update(NodeRef());
        // The queue is worked off at once, because the new rule needs its row before it can be
        // made current.
        if (page_->viewHandler.IsValid()) page_->viewHandler->DoUpdate();
        lview->clearSelection();  // the list keeps other rows selected otherwise
        if (page_->listView.IsValid()) page_->listView->SetCurrent(rule);
    });
}

// Removes the current rule, renames those left and shows the first one.
void TScheduleView::remove_ruleClick() {
    Kit::RunHandler(32334858, [&] {
        if (!page_.IsValid() || !page_->scheduleRoot.IsValid() || !page_->listView.IsValid()) return;
        const NodeRef current = page_->listView->GetCurrent();
        const JobNodeRef root = page_->scheduleRoot;
        // The last rule cannot be removed, so a schedule keeps at least one through this handler.
        if (!current.IsValid() || root->GetChildCount() < 2) return;
        current->Delete();
        // Renaming follows the deletion so that the removed rule no longer takes a number. RuleId
        // gives the names their usual form, 2 becoming 002.
        Kit::RenumberChildren(NodeRef(root), [](int number) { return RuleId(number); });
        // The list would make the row after the removed one current; the
        // first rule is the one shown after a removal.
        if (page_->viewHandler.IsValid()) page_->viewHandler->DoUpdate();
        // Cleared first, as in add_ruleClick, so that the old row does not stay selected beside
        // the first rule's.
        lview->clearSelection();
        if (root->GetChildCount() > 0) page_->listView->SetCurrent(root->GetChild(0));
        // The keyboard goes on from the row now selected.
        if (QTreeWidgetItem* first = lview->selectedItems().value(0))
            lview->setCurrentItem(first, 0, QItemSelectionModel::NoUpdate);
    });
}

// True when at least one rule has a type other than "Never". An invalid job, a job without a
// schedule and rules without a type node all count as not active.
bool TScheduleView::HasActiveSchedule(const NodeRef& job) {
    if (!job.IsValid()) return false;
    const NodeRef schedule = job->FindNode("Schedule", false);
    if (!schedule.IsValid()) return false;
    bool active = false;
    const int count = schedule->GetChildCount();
    for (int i = 0; i < count; ++i) {
        const JobNodeRef rule(schedule->GetChild(i));
        if (!rule.IsValid()) continue;
        const NodeRef type = rule->FindChild("Type");
        if (type.IsValid() && type->GetValue() != "Never") active = true;
    }
    return active;
}

}  // namespace Timetable
