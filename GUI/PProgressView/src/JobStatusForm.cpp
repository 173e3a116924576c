/*
 * Builds the page that starts a backup or restore run and follows it through small files in the
 * job folder: it reads and deletes .status and .request files and answers through .action. The
 * update timer shows each status and counts activity down, while poll_log adds the log's new lines
 * to the table. Both share activity: a fresh status sets it high, and at zero no run is followed,
 * the buttons return to idle and log polling stops. An error found in the log sets errorLogged,
 * which the status side turns into a failure message. Starting a run clears old files and marks
 * the log's end first.
 */
#include "JobStatusForm.h"

#include "JobSideFiles.h"
#include "LogLine.h"
#include "MJobStatusPage.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "Platform/ProcessLauncher.h"
#include "Platform/System.h"
#include "RunStatus.h"
#include "StringTranslator.h"
#include "Uitools.h"
#include "kit/FormHandlers.h"
#include "kit/ObjectNames.h"
#include "kit/PageIcon.h"

#include "IO/ByteSize.h"
#include "IO/MPathString.h"

#include <QDateTime>
#include <QFormLayout>
#include <QStackedLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <filesystem>

namespace JobStatus {

namespace {

Core::MReference<Core::IObjectRegistry> Registry() { return Core::IObjectRegistry::GetInstance(); }

// A folder setting with its variables expanded.
std::string FolderSetting(const char* name) {
    // Read from the registry on each call, so a changed folder setting takes effect at the next
    // use. The log reader is the exception: it keeps its path until the next run starts.
    return std::string(Core::MString(Core::MPathString(Registry()->GetString(name)).EvalEnv()).view());
}

std::string JobFolder() { return FolderSetting("config/job_dir"); }

std::string LogFile() { return FolderSetting("config/log_dir") + "/cairnstow.log"; }

void SetRedBold(QLabel* label) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet("color: #ff0000;");
}

void SetBlack(QLabel* label) {
    QFont font = label->font();
    font.setBold(false);
    label->setFont(font);
    label->setStyleSheet("color: black;");
}

}  // namespace

// loadTick_ is the tick count at construction; ReadStatus gets it together with the current tick
// and the job's size. The constructor creates both timers but starts neither: showEvent starts
// update, and a fresh status starts poll_log.
TJobStatus::TJobStatus() : loadTick_(Core::Platform::TickCount()), logTail_(LogFile()) {
    Core::Guarded(31790524, [&] {
        setObjectName("JobStatus");
        resize(600, 400);
        auto* form = new QVBoxLayout(this);
        auto* actions = Kit::MakeNamed<QGroupBox>("GroupBox1", " Backup Actions ", this);
        auto* actionsLayout = new QVBoxLayout(actions);
        auto* buttonPanel = Kit::MakeNamed<QWidget>("Panel16", actions);
        auto* buttons = new QHBoxLayout(buttonPanel);
        buttons->setContentsMargins(0, 0, 0, 0);
        runBackup = Kit::MakeNamed<QPushButton>("runBackup", "Run Backup", buttonPanel);
        cancelBackup = Kit::MakeNamed<QPushButton>("cancelBackup", "Cancel Backup", buttonPanel);
        pauseBackup = Kit::MakeNamed<QPushButton>("pauseBackup", "Pause Backup", buttonPanel);
        for (QPushButton* button : {runBackup, cancelBackup, pauseBackup}) buttons->addWidget(button);
        buttons->addWidget(Kit::MakeNamed<QWidget>("Panel17", buttonPanel), 1);
        actionsLayout->addWidget(buttonPanel);
        form->addWidget(actions);
        connect(runBackup, &QPushButton::clicked, this, [this] { Kit::RunHandler(67027311, [&] { runBackupClick(); }); });
        connect(cancelBackup, &QPushButton::clicked, this, [this] { Kit::RunHandler(67027312, [&] { cancelBackupClick(); }); });
        connect(pauseBackup, &QPushButton::clicked, this, [this] { Kit::RunHandler(67027313, [&] { pauseBackupClick(); }); });

        status = Kit::MakeNamed<QGroupBox>("status", " Backup Status ", this);
        auto* rows = new QFormLayout(status);
        // Adds a captioned line that reads "N/A" until a status arrives, and returns its value
        // label for updateTimer to fill.
        const auto row = [&](const char* caption, const char* name) {
            auto* label = Kit::MakeNamed<QLabel>(name, "N/A", status);
            rows->addRow(caption, label);
            return label;
        };
        status_task = row("Current Task:", "status_task");
        status_file = row("Current File:", "status_file");
        status_nfiles = row("Files Read:", "status_nfiles");
        status_bytes_read = row("Bytes Copied:", "status_bytes_read");
        status_bytes_written = row("Bytes Written:", "status_bytes_written");
        status_files_per_sec = row("Files/sec:", "status_files_per_sec");
        // Written with every status, these two rows stay out of sight.
        for (QLabel* hidden : {status_bytes_written, status_files_per_sec}) rows->setRowVisible(hidden, false);
        status_bytes_per_sec = row("Bytes/sec:", "status_bytes_per_sec");
        status_time_passed = row("Elapsed Time:", "status_time_passed");
        status_time_left = row("Estimated Time Left:", "status_time_left");
        // The gauge lies over the panel's caption: hidden, it lets the
        // caption show.
        auto* gaugePanel = Kit::MakeNamed<QWidget>("Panel11", status);
        auto* gaugeStack = new QStackedLayout(gaugePanel);
        // StackAll keeps both widgets visible on top of each other, and the current one is merely
        // raised. That is why the gauge is made current below and fills its own background:
        // otherwise the caption could show through it.
        gaugeStack->setStackingMode(QStackedLayout::StackAll);
        gaugeStack->addWidget(new QLabel("No Job Running", gaugePanel));
        status_prg = Kit::MakeNamed<QProgressBar>("status_prg", gaugePanel);
        status_prg->setRange(0, 100);
        status_prg->setValue(0);
        status_prg->setAutoFillBackground(true);
        gaugeStack->addWidget(status_prg);
        gaugeStack->setCurrentWidget(status_prg);
        status_prg->hide();
        rows->addRow("", gaugePanel);
        form->addWidget(status);

        log = Kit::MakeNamed<QGroupBox>("log", " Backup Log ", this);
        auto* logLayout = new QVBoxLayout(log);
        logview = Kit::MakeNamed<QTreeView>("logview", log);
        logview->setRootIsDecorated(false);
        logview->setUniformRowHeights(true);
        logview->setSelectionBehavior(QAbstractItemView::SelectRows);
        logview->setSelectionMode(QAbstractItemView::SingleSelection);
        logview->setEditTriggers(QAbstractItemView::NoEditTriggers);
        type_icons = {style()->standardIcon(QStyle::SP_MessageBoxInformation),
                      style()->standardIcon(QStyle::SP_MessageBoxWarning),
                      style()->standardIcon(QStyle::SP_MessageBoxCritical)};
        logRows = new LogViewModel(type_icons, logview);
        logview->setModel(logRows);
        // Width 0 marks column 3, which gets no fixed width because it is set below to stretch
        // over the space left. Stretching of the last section is turned off so that column 4 keeps
        // its 150 pixels.
        const int widths[] = {80, 60, 100, 0, 150};
        for (int column = 0; column < 5; ++column)
            if (widths[column] > 0) logview->setColumnWidth(column, widths[column]);
        logview->header()->setStretchLastSection(false);
        logview->header()->setSectionResizeMode(3, QHeaderView::Stretch);
        logview->setSortingEnabled(true);
        logview->sortByColumn(0, Qt::DescendingOrder);
        // Lets eventFilter see the table's key presses before the table handles them.
        logview->installEventFilter(this);
        logLayout->addWidget(logview);
        form->addWidget(log, 1);
        connect(logview, &QTreeView::clicked, this, [this] { Kit::RunHandler(65111528, [&] { logviewClick(); }); });
        SetBlack(status_task);
        run_job = Kit::CommandGlyph("run_job", "media-playback-start", this);
        cancel_job = Kit::CommandGlyph("cancel_job", "process-stop", this);
        pause_job = Kit::CommandGlyph("pause_job", "media-playback-pause", this);
        Kit::AddPageIcon(this, "system-run");

        // The page object gets the form itself, so it is made once the widgets exist. Its kind
        // then decides the wording: captions are written for a backup and reworded for a restore.
        page_ = Core::MReference<MJobStatusPage>(new MJobStatusPage(this));
        if (page_->kind == "restore") {
            UiCommon::VCLStringTranslator wording;
            wording.AddTranslation("Backup Job", "Restore");
            wording.AddTranslation("Backup", "Restore");
            wording.Translate(this);
        }
        page_->Publish();
        cancelBackup->setEnabled(false);
        pauseBackup->setEnabled(false);

        update = Kit::MakeNamed<QTimer>("update", this);
        update->setInterval(500);
        // At 500 ms a tick, activity counts half seconds: 6000 lasts 50 minutes without a new
        // status, and 10 lasts 5 seconds.
        connect(update, &QTimer::timeout, this, [this] { Kit::RunHandler(93370155, [&] { updateTimer(); }); });
        poll_log = Kit::MakeNamed<QTimer>("poll_log", this);
        poll_log->setInterval(700);
        connect(poll_log, &QTimer::timeout, this, [this] { Kit::RunHandler(65111527, [&] { poll_logTimer(); }); });
    });
}

// The timers stop first so that no tick meets a detached page. Page() hands out counted
// references, so the page object may outlive the form and has to be detached from it.
TJobStatus::~TJobStatus() {
    Core::GuardedNoThrow(93370156, [&] {
        update->stop();
        poll_log->stop();
        page_->Detach();
    });
}

Core::MReference<MJobStatusPage> TJobStatus::Page() const { return page_; }

// Status ticks run only while the page is shown. Hiding it also halts the countdown, but poll_log
// is left alone, so log rows of a followed run are still collected.
void TJobStatus::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    update->start();
}

void TJobStatus::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    update->stop();
}

// For the job "Daily" and ".status" this gives Daily.status in the job folder. currentJob must be
// valid, since its name is taken without a check.
std::string TJobStatus::SideFile(const char* extension) const {
    return JobFolder() + "/" + std::string(page_->currentJob->GetName().view()) + extension;
}

// Returns whether the action was written; pauseBackupClick changes its state only if it was.
bool TJobStatus::WriteAction(const char* value) { return WriteJobAction(SideFile(".action"), value); }

// Starts the current job, either by saving it with a one-off schedule entry or by launching cwjob
// directly. Everything that belongs to an earlier run is cleared before the save, because the new
// run may begin as soon as the job is saved.
void TJobStatus::runBackupClick() {
    if (startingRun_) return;
    startingRun_ = true;
    // Clears the flag on every way out, early returns and exceptions included. While it is set, a
    // second click is ignored and updateTimer does nothing, so events let in by a message or by
    // the save cannot act on a half-started run.
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{startingRun_};

    SetBlack(status_task);
    errorLogged = false;
    const JobNodeRef job = page_->currentJob;
    if (!job.IsValid()) return;
    const std::string kind(page_->kind.view());
    // Checked before any file is removed or label reset, so a refused start leaves the status
    // files of the run in progress alone.
    if (JobEngineRuns()) {
        UiCommon::cwShowMessage(("The " + kind +
                                 " job cannot be run becuase there is another job running. Please wait until the "
                                 "other job finishes and run this job again.")
                                    .c_str());
        return;
    }
    paused = false;
    // Only the verb is replaced, so the rest of the caption stays as it was worded for a backup or
    // a restore.
    pauseBackup->setText(pauseBackup->text().replace("Resume", "Pause"));
    status_task->setText("Starting Job");
    logRows->Clear();
    std::error_code ignored;
    // Left in place, an old status would be shown and an old request asked as if they came from
    // the new run. A missing file is the normal case, so errors are ignored.
    for (const char* extension : {".action", ".status", ".request"}) std::filesystem::remove(SideFile(extension), ignored);
    // The log view shows what the run adds from now on, in the log folder
    // that the settings name now.
    logTail_ = LogTail(LogFile());
    // Marked before the engine can start, so that its first lines already count as new.
    logTail_.Mark();

    const auto registry = Registry();
    const char* owner = kind == "backup" ? "backup/jobs" : "restore/restorefrom";
    const bool scheduled = registry->GetString("config/process/run_as_system") == "1";
    const auto dropRequest = [&] {
        const NodeRef request = job->FindNode("Schedule/500", false);
        if (request.IsValid()) request->Delete();
    };
    if (scheduled) {
        // An earlier completion of the one-off run lies in the old subtree.
        dropRequest();
        // The clock is read once, so date and time belong together even around midnight. EndDate
        // is the following day, so a click just before midnight still leaves time for the run.
        const QDateTime now = QDateTime::currentDateTime();
        const std::string name(job->GetName().view());
        const std::pair<const char*, std::string> nodes[] = {
            {"Schedule/500/Type", "Now"},
            {"Schedule/500/BeginDate", now.date().toString("yyyy-MM-dd").toStdString()},
            {"Schedule/500/EndDate", now.date().addDays(1).toString("yyyy-MM-dd").toStdString()},
            {"Schedule/500/StartTime", now.time().toString("hh:mm:ss").toStdString()},
            {"Schedule/500/Args", Core::Platform::QuoteArgument(name + ".xml") + " -r500"}};
        // For the job "Daily", Args names Daily.xml, quoted where needed, followed by -r500, the
        // number of the schedule entry itself.
        for (const auto& [path, value] : nodes) job->AddNode(Core::MPathString(path), value.c_str());
    }
    Core::MReference<ICommandable> ownerPage(registry->Get(owner));
    // The save comes between adding the entry and dropping it: the saved job carries the request,
    // while the job in memory loses it again and a later save does not repeat it.
    ownerPage->Command("save");
    // Read after the save, which can call the run off this way. The labels go back to "N/A"
    // because "Starting Job" no longer holds.
    if (registry->GetString("abort_run") == "1") {
        for (QLabel* label : {status_task, status_time_left, status_time_passed}) label->setText("N/A");
        return;
    }
    dropRequest();
    // The saved schedule entry is what starts the run in this case, so launching cwjob here as
    // well would start it twice.
    if (scheduled) return;
    // The job file is an argument of its own here, so unlike in Args above it is not quoted.
    const std::vector<std::string> argv = {Core::Platform::ExecutableFolder() + "cwjob",
                                           std::string(job->GetName().view()) + ".xml"};
    if (!Core::Platform::StartDetached(argv))
        Core::RaiseWithSystemText(68300071, "Unable to start " + argv[0], errno);
}

void TJobStatus::cancelBackupClick() {
    if (activity == 0) return;
    const QString task = status_task->text();
    // Judged by the task and progress on screen, so it is as recent as the last status shown.
    // "Erasing" at 40 percent offers only a stop after the current operation; at 100 percent the
    // plain stop is offered again.
    const bool erasing = (task.startsWith("Erasing") || task.startsWith("Preparing")) && status_prg->value() < 100;
    if (erasing) {
        if (UiCommon::cwShowMessage("Cancel operation is disabled during formatting due to the possibility of media "
                                    "failure.<br>Would you like to stop the backup process after finishing the "
                                    "current operation?") == 1)
            WriteAction("Stop_After_Erase");
    } else if (UiCommon::Confirm("Are you sure you want to abort the current backup?")) {
        WriteAction("Stop");
    }
}

void TJobStatus::pauseBackupClick() {
    if (activity == 0) return;
    // If the action cannot be written, the flag and the caption stay as they are, so the button
    // keeps offering what has not yet been asked of the engine.
    if (!WriteAction(paused ? "Continue" : "Pause")) return;
    if (paused) pauseBackup->setText(pauseBackup->text().replace("Resume", "Pause"));
    else pauseBackup->setText(pauseBackup->text().replace("Pause", "Resume"));
    paused = !paused;
}

// One status tick: a waiting question is answered first, then a new status is shown, then the
// countdown moves. It does nothing without a current job, while a run is being started or while
// the page is out of sight.
void TJobStatus::updateTimer() {
    if (startingRun_ || !page_->currentJob.IsValid() || !UiCommon::PageIsVisible(this)) return;
    std::error_code ignored;
    const std::string request = SideFile(".request");
    if (std::filesystem::exists(request, ignored)) {
        Core::StringList asked;
        // A request that cannot be read yet stays on disk and is tried again at the next tick. The
        // status file below is treated the same way, and the countdown does not move in such a
        // tick.
        if (!ReadJobSideFile(request, asked)) return;
        // Removed before the question is put, since a tick arriving while the dialog is open would
        // otherwise find the file and ask again.
        std::filesystem::remove(request, ignored);
        const bool go = UiCommon::Confirm(asked.Value("Request").c_str(), asked.Value("Title").c_str());
        WriteAction(go ? "Continue" : "Stop");
    }
    const std::string statusFile = SideFile(".status");
    if (std::filesystem::exists(statusFile, ignored)) {
        Core::StringList record;
        if (!ReadJobSideFile(statusFile, record)) return;
        // The job's recorded size, given to ReadStatus; a job without a Size node counts as 0.
        const NodeRef size = page_->currentJob->FindNode("Size", false);
        const RunDisplay shown = ReadStatus(record, Core::Platform::TickCount(), loadTick_,
                                            size.IsValid() ? Core::s2b(size->GetValue()) : 0);
        if (shown.fresh) {
            activity = 6000;
            if (!poll_log->isActive()) poll_log->start();
            status_task->setText(QString::fromStdString(shown.task));
            status_file->setText(QString::fromStdString(shown.file));
            status_nfiles->setText(QString::fromStdString(shown.filesRead));
            status_bytes_read->setText(QString::fromStdString(shown.bytesRead));
            status_bytes_written->setText(QString::fromStdString(shown.bytesWritten));
            status_files_per_sec->setText(QString::fromStdString(shown.filesPerSecond));
            status_bytes_per_sec->setText(QString::fromStdString(shown.bytesPerSecond));
            status_time_passed->setText(QString::fromStdString(shown.timePassed));
            status_time_left->setText(QString::fromStdString(shown.timeLeft));
            status_prg->setValue(shown.progress);
            if (errorLogged) ShowFailure();
            // Following ends shortly after the last status rather than at once. CountDown takes 4
            // to 3 in this same tick and reaches 0 about 1.5 seconds later, which leaves the 700
            // ms log poll time to fetch the last lines.
            if (shown.finished) activity = 4;
            if (shown.split) {
                UiCommon::GotoPage("restore/restorefrom");
                // Zero makes the CountDown call below return the buttons to idle in this same
                // tick, so the next part can be started.
                activity = 0;
                status_task->setText("Waiting");
                UiCommon::cwShowMessage("This is a part of a split/spanned backup. Please open the next backup part "
                                        "and check the files you would like to restore from that part.");
            }
        } else if (ShownTask(record, JobEngineRuns()) != record.Value("CurrentTask")) {
            // Left by a run whose engine went without its last status.
            status_task->setText("Failed");
            status_time_left->setText("00:00:00");
        }
        // Deleted once handled, fresh or not, so that each status is shown once and a file found
        // at a later tick is a new one.
        std::filesystem::remove(statusFile, ignored);
    }
    CountDown();
}

// Moves the state on by one tick and sets the buttons and the gauge to match. At zero it only
// restores the idle state, so repeated calls do no harm.
void TJobStatus::CountDown() {
    if (activity <= 0) {
        cancelBackup->setEnabled(false);
        pauseBackup->setEnabled(false);
        runBackup->setEnabled(true);
        status_prg->hide();
        return;
    }
    // While paused the count stands still, so a long pause does not make the run look finished.
    if (!paused) --activity;
    cancelBackup->setEnabled(true);
    pauseBackup->setEnabled(true);
    runBackup->setEnabled(false);
    status_prg->show();
    const bool runnerThere = JobEngineRuns();
    // With no engine left, the wait for a last status is cut short. From 6000, the first such tick
    // sets 10, and nine ticks later, after 4.5 seconds, the count is 1 and the run is declared
    // failed below.
    if (!runnerThere && activity > 10) activity = 10;
    // A run that ended with its last status is not turned into a failure.
    const bool ended = status_task->text() == "Done" || status_task->text() == "Failed";
    if (!runnerThere && activity == 1 && !ended) {
        status_task->setText("Failed");
        status_time_left->setText("00:00:00");
        if (errorLogged) ShowFailure();
    }
}

void TJobStatus::ShowFailure() {
    UiCommon::GotoPage(page_->pagePath);
    SetRedBold(status_task);
    UiCommon::cwShowMessage(("The " + std::string(page_->kind.view()) +
                             " has failed. Please check the log messages to identify the cause of the problem.")
                                .c_str());
}

// Adds the log lines written since the last poll. Errors found here are only noted in errorLogged;
// the message about them comes from the status tick.
void TJobStatus::poll_logTimer() {
    if (!page_->currentJob.IsValid() || activity <= 0) {
        // No run followed: the log is not held open, and a fresh status
        // starts the timer again.
        logTail_.Release();
        poll_log->stop();
        return;
    }
    // The views own no text, so AddLogRows turns them into rows at once, before the tail is read
    // again.
    std::vector<std::string_view> lines;
    if (!logTail_.NewLines(lines) || lines.empty()) return;
    AddLogRows(lines);
}

void TJobStatus::AddLogRows(const std::vector<std::string_view>& lines) {
    const std::string kind(page_->kind.view());
    const std::string job(page_->currentJob->GetName().view());
    std::vector<LogRow> rows;
    rows.reserve(lines.size());
    LogRow row;
    for (const std::string_view line : lines) {
        // Skips lines that are not to be shown for this kind of page and this job; they do not
        // touch errorLogged either.
        if (!ShownLogRow(line, kind, job, row)) continue;
        if (row.type == "Error") errorLogged = true;
        rows.push_back(std::move(row));
    }
    // Added as one batch, so the table is updated once per poll rather than once per line.
    logRows->Add(std::move(rows));
    log->show();
}

void TJobStatus::logviewClick() {
    const QModelIndex current = logview->currentIndex();
    // The current row can be valid without being selected, and then there is nothing to report.
    if (!current.isValid() || !logview->selectionModel()->isRowSelected(current.row())) return;
    const QString type = logRows->index(current.row(), 0).data().toString();
    // Stored under the page's own path: a row whose first column reads "Error" sets
    // current_control to "Error_Error".
    Registry()->SetString(page_->pagePath + Core::MString("/current_control"), ("Error_" + type.toStdString()).c_str());
}

bool TJobStatus::eventFilter(QObject* watched, QEvent* event) {
    // A key that types a character tells the help bar as a click does.
    if (watched == logview && event->type() == QEvent::KeyPress &&
        !static_cast<QKeyEvent*>(event)->text().isEmpty())
        Kit::RunHandler(65111529, [&] { logviewClick(); });
    // The event goes on to the base class whether or not it was reported, so the table still
    // handles the key itself.
    return QWidget::eventFilter(watched, event);
}

}  // namespace JobStatus
