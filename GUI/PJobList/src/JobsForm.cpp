// The form's construction, its timers and the popup menu.
#include "JobsForm.h"

#include "DesktopShortcut.h"
#include "JobView.h"
#include "MJobsPage.h"
#include "Object/Exception.h"
#include "Object/Shutdown.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Platform/System.h"
#include "SortController.h"
#include "StopMarker.h"
#include "StressTest.h"
#include "Uitools.h"
#include "kit/FormHandlers.h"
#include "kit/ObjectNames.h"
#include "kit/PageIcon.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <filesystem>
#include <functional>
#include <utility>

namespace JobList {

namespace {

// The list's delegate, which tells when an edit box opens on a row.
class EditWatch : public QStyledItemDelegate {
public:
    EditWatch(QObject* parent, std::function<void()> opening) : QStyledItemDelegate(parent), opening_(std::move(opening)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        opening_();
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

private:
    std::function<void()> opening_;
};

}  // namespace

TJobs::TJobs() {
    Core::Guarded(49887343, [&] {
        setObjectName("Jobs");
        setWindowTitle("Backup Jobs");
        resize(600, 400);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        lview = Kit::MakeNamed<QTreeWidget>("lview", this);
        lview->setHeaderLabels({"Name", "Size", "Type", "Last Run"});
        lview->setRootIsDecorated(false);
        lview->setSelectionBehavior(QAbstractItemView::SelectRows);
        lview->setSelectionMode(QAbstractItemView::SingleSelection);
        lview->setEditTriggers(QAbstractItemView::EditKeyPressed);
        lview->header()->resizeSection(0, 200);
        lview->header()->resizeSection(1, 120);
        lview->header()->resizeSection(2, 100);
        // Room for a whole "2026-12-16 17:45:12".
        lview->header()->resizeSection(3, 150);
        lview->setContextMenuPolicy(Qt::CustomContextMenu);
        layout->addWidget(lview);
        sorting_ = new Kit::SortController(lview);

        no_jobs = Kit::MakeNamed<QLabel>("no_jobs", "No Jobs Created", lview->viewport());
        no_jobs->setGeometry(3, 20, 110, 17);
        no_jobs->setStyleSheet("background: white; color: grey;");
        Button1 = Kit::MakeNamed<QPushButton>("Button1", "StressTest", this);
        Button1->hide();
        connect(Button1, &QPushButton::clicked, this, [this] { Kit::RunHandler(17905201, [&] { Button1Click(); }); });
        new_job = Kit::CommandGlyph("new_job", "document-new", this);
        del_job = Kit::CommandGlyph("del_job", "edit-delete", this);
        run_job = Kit::CommandGlyph("run_job", "media-playback-start", this);
        save_job = Kit::CommandGlyph("save_job", "document-save", this);
        Kit::AddPageIcon(this, "x-office-address-book");
        BuildPopup();

        page_ = Core::MReference<MJobsPage>(new MJobsPage(this));
        page_->Publish();
        change_job = Kit::MakeNamed<QTimer>("change_job", this);
        change_job->setInterval(25);
        change_job->setSingleShot(true);
        connect(change_job, &QTimer::timeout, this, [this] { Kit::RunHandler(18520173, [&] { change_jobTimer(); }); });
        connect(lview, &QTreeWidget::itemSelectionChanged, this, [this] { lviewChange(true); });
        connect(lview, &QTreeWidget::currentItemChanged, this, [this] { lviewChange(true); });
        connect(lview, &QTreeWidget::itemChanged, this, [this] { lviewChange(false); });
        lview->setItemDelegate(new EditWatch(lview, [this] { lviewEditing(); }));

        stopMarker_ = new StopMarker(Core::GetAppPath(), this);
        update = Kit::StartTimer(this, "update", 100, [this] { updateTimer(); });
        poll_jobs = Kit::StartTimer(this, "poll_jobs", 2000, [this] { poll_jobsTimer(); });
        dump_job = Kit::StartTimer(this, "dump_job", 500, [this] { dump_jobTimer(); });
    });
}

TJobs::~TJobs() {
    Core::GuardedNoThrow(11906415, [&] {
        update->stop();
        poll_jobs->stop();
        dump_job->stop();
        for (const auto& run : stressRuns_) run->Stop();
        Core::IObjectRegistry::GetInstance()->SetString("closing", "1");
        page_->Command("save");
        page_->Detach();
        // The program ends: the core's closing flag and its close observer
        // (a plug-in's worker stops there).
        SetClosing();
    });
}

Core::MReference<MJobsPage> TJobs::Page() const { return page_; }

void TJobs::BuildPopup() {
    job_popup = Kit::MakeNamed<QMenu>("job_popup", this);
    // The menu shows only on demand: its keys work through the list, where
    // the person's focus is, and nowhere else in the window.
    const auto add = [&](const char* name, const char* caption, QKeySequence keys) {
        QAction* action = job_popup->addAction(caption);
        action->setObjectName(name);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        lview->addAction(action);
        return action;
    };
    const auto item = [&](const char* name, const char* caption, QKeySequence keys, const char* command) {
        connect(add(name, caption, keys), &QAction::triggered, this, [this, command] {
            Kit::RunHandler(83017792, [&] { page_->Command(command); });
        });
    };
    item("Delete1", "Delete Job", QKeySequence(Qt::Key_Delete), "delete");
    Delete1 = job_popup->findChild<QAction*>("Delete1");
    connect(add("RenameJob1", "Rename Job", QKeySequence(Qt::Key_F2)), &QAction::triggered, this, [this] {
        const QList<QTreeWidgetItem*> selected = lview->selectedItems();
        if (!selected.isEmpty()) EditRow(selected.first());
    });
    item("RunJob1", "Run Job", QKeySequence(Qt::Key_F9), "run");
    item("UseAsDefault1", "Make Job Settings Default", QKeySequence(), "default");
    QAction* shortcut = job_popup->addAction("Create Desktop Shortcut");
    shortcut->setObjectName("AddDesktopShortcut1");
    connect(shortcut, &QAction::triggered, this, [this] { Kit::RunHandler(56220718, [&] { AddDesktopShortcut1Click(); }); });
    connect(lview, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { job_popup->popup(lview->viewport()->mapToGlobal(at)); });
}

void TJobs::AddDesktopShortcut1Click() {
    const auto registry = Core::IObjectRegistry::GetInstance();
    if (!registry->Exists("backup/current_job")) return;
    const Core::MReference<Core::IObject> job = registry->Get("backup/current_job");
    if (!job.IsValid()) return;
    CreateDesktopShortcut(std::string(job->GetName().view()),
                          QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString(),
                          Core::Platform::ExecutableFolder());
}

// Asked again at the next look, when the tabs have settled.
void TJobs::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    shownKnown_ = false;
}

void TJobs::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    shownKnown_ = false;
}

bool TJobs::Shown() {
    if (!shownKnown_) {
        shown_ = UiCommon::PageIsVisible(this);
        shownKnown_ = true;
    }
    return shown_;
}

void TJobs::updateTimer() {
    Kit::RunHandler(18741503, [&] {
        if (stopMarker_->Present()) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        MJobsPage& page = *page_;
        if (page.needsLoad) {
            page.FirstLoad();
            SelectStatusJob();
            setWindowTitle("Backup Jobs");
        } else if (Shown()) {
            page.ApplyViewUpdates();
            sorting_->Resort();
        }
        no_jobs->setVisible(lview->topLevelItemCount() == 0);
        EditNewJob();
    });
}

void TJobs::poll_jobsTimer() {
    Kit::RunHandler(25390117, [&] {
        if (Shown()) page_->PollFolder();
    });
}

// The switch is read at the first look only: a later change of the setting
// takes effect when the editor starts again.
void TJobs::dump_jobTimer() {
    Kit::RunHandler(18741505, [&] {
        if (jobView_ == nullptr) {
            if (Core::IObjectRegistry::GetInstance()->GetString("config/gui/debug") != "1") {
                dump_job->stop();
                return;
            }
            jobView_ = new TJobView(this);
            jobView_->show();
        }
        const MJobsPage& page = *page_;
        jobView_->Show(JobViewLines(page.listView.IsValid() ? page.listView->GetCurrent() : NodeRef()));
    });
}

void TJobs::Button1Click() {
    for (auto& run : StartStressTest()) stressRuns_.push_back(run);
}

// Started with "--status" alone: the job whose status file lies in the job
// folder becomes the current job. The frame asks for the status page as it
// starts, which it refuses while the Backup group has no current job: when
// that request came before this first load, the page would never show. So
// the page is asked for again, now that it has its job.
void TJobs::SelectStatusJob() {
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2 || arguments[1] != "--status") return;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(JobFolder(), error)) {
        const std::filesystem::path file = entry.path().filename();
        if (file.extension() != ".status") continue;
        const NodeRef job = page_->jobList->FindChild(file.stem().string().c_str());
        Core::IObjectRegistry::GetInstance()->Set("backup/current_job", Core::MReference<Core::IObject>(job));
        if (job.IsValid()) UiCommon::GotoPage("backup/jobstatus");
        return;
    }
}

void TJobs::EditNewJob() {
    MJobsPage& page = *page_;
    if (page.newJobName.Length() == 0) return;
    const QList<QTreeWidgetItem*> rows =
        lview->findItems(QString::fromUtf8(page.newJobName.c_str()), Qt::MatchExactly | Qt::MatchWrap, 0);
    page.newJobName = "";
    if (rows.isEmpty()) return;
    // The new job becomes the selected one: the name typed is its name, and
    // the pages follow it.
    lview->setCurrentItem(rows.first());
    EditRow(rows.first());
}

void TJobs::EditRow(QTreeWidgetItem* row) {
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    lview->editItem(row, 0);
}

void TJobs::lviewChange(bool stateChange) {
    Kit::RunHandler(18520174, [&] {
        if (stateChange && !change_job->isActive()) change_job->start();
        // Every cell the view writes is a change, and every registry call
        // yields the processor: a refill of many rows would wait a time
        // slice per cell on a busy machine. Only this form writes "1", so
        // after its "0" the value stays "0" until its next edit begins.
        if (editingMayBeOn_) {
            Core::IObjectRegistry::GetInstance()->SetString(Core::RegistryNames::kEditingJob, Core::RegistryNames::kOff);
            editingMayBeOn_ = false;
        }
        if (!savedDeleteShortCut_.isEmpty() && Delete1->shortcut() != savedDeleteShortCut_)
            Delete1->setShortcut(savedDeleteShortCut_);
    });
}

void TJobs::change_jobTimer() {
    change_job->stop();
    if (!page_->listView.IsValid()) return;
    Core::IObjectRegistry::GetInstance()->Set(Core::RegistryNames::kBackupCurrentJob,
                                              Core::MReference<Core::IObject>(page_->listView->GetCurrent()));
}

// Delete Job keeps off the Del key while a name is edited: the key belongs
// to the edit box then.
void TJobs::lviewEditing() {
    Kit::RunHandler(18520175, [&] {
        Core::IObjectRegistry::GetInstance()->SetString(Core::RegistryNames::kEditingJob, Core::RegistryNames::kOn);
        editingMayBeOn_ = true;
        savedDeleteShortCut_ = Delete1->shortcut();
        Delete1->setShortcut(QKeySequence());
    });
}

}  // namespace JobList
