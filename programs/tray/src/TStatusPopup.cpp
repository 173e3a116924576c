/*
 * Shows a backup job's progress in a small fading popup with an icon in the notification area.
 * After Start, InitTick gets the icon shown, while PollJobs takes at most one status or request
 * file from the job folder per tick and passes it to ReadStatus or AnswerRequest. Answers and the
 * cancel order go back to the job as ".action" files. countdown_ is above zero while a job is
 * followed, alpha_ and fadeStep_ drive the fade, and dismissed_ records that the user closed or
 * opened the popup by hand, so that polling does not undo it.
 */
#include "TStatusPopup.h"

#include "JobSideFiles.h"
#include "KillJobFile.h"
#include "ProcessList.h"
#include "TrayCommands.h"

#include "Platform/NamedLock.h"

#include <dirent.h>
#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>

#include <charconv>
#include <cstring>

namespace {

// While another process holds this lock, PollJobs leaves the files in the job folder alone.
constexpr char kGuiLock[] = "Global\\Cairnstow GUI Process";
constexpr char kNoJob[] = "No Job Running";
// Also a marker: PollJobs compares the shown task with it to see whether a Reset is still due.
constexpr char kNoTask[] = "N/A";
constexpr char kStatusExtension[] = ".status";
constexpr char kRequestExtension[] = ".request";
constexpr char kAdminGroupSetting[] = "tray/admin_group";
constexpr char kDefaultAdminGroup[] = "sudo";

constexpr int kWidth = 311;
constexpr int kHeight = 81;
// 20 is the smallest step that works with the limits in FadeTick. Fading in, the first tick must
// reach 20 or the popup is hidden again; fading out, it must bring 255 down to 235 or the popup
// jumps back to full. A whole fade takes 12 ticks of 30 ms.
constexpr int kFadeStep = 20;
const QColor kPanel(243, 242, 233);
const QColor kGauge(4, 62, 104);

// A label that acts as a link: a hand cursor, underlined while the mouse
// is over it, and a click signal.
class TLinkLabel : public QLabel {
public:
    TLinkLabel(const QString& text, QWidget* parent, std::function<void()> clicked)
        : QLabel(text, parent), clicked_(std::move(clicked)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void enterEvent(QEnterEvent*) override { Underline(true); }
    void leaveEvent(QEvent*) override { Underline(false); }
    // Reacts to the press of any mouse button, not to the release. The function must not be empty,
    // since calling an empty std::function throws.
    void mousePressEvent(QMouseEvent*) override { clicked_(); }

private:
    void Underline(bool on) {
        QFont shown = font();
        shown.setUnderline(on);
        setFont(shown);
    }
    std::function<void()> clicked_;
};

QLabel* BoldLabel(const QString& text, QWidget* parent, int x, int y) {
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->move(x, y);
    // Comes after the bold font is set, because the size is worked out from the font in use.
    label->adjustSize();
    return label;
}

// The icon of the notification area: the gauge's colour on the panel's.
QIcon TrayIconImage() {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.setBrush(kPanel);
    painter.drawRect(0, 2, 15, 12);
    painter.fillRect(2, 9, 8, 3, kGauge);
    return QIcon(picture);
}

int WholeNumber(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "42" gives 42, while "42%", an empty text or a number
    // too large for int gives 0.
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// The bar's fill at task for a status record: full at "Done". A record with
// the run's counts gives the run's share, which holds just below full before
// the end, also where the run read more than its estimate said (a
// percentage past 100); a step's own record (an erase, a wait) gives that
// step's percentage.
int BarValue(const QString& task, const Core::StringList& status) {
    if (task == "Done") return 100;
    const bool runShare = !status.Value("BytesRead").empty();
    // A progress of 130 in a record with "BytesRead" shows as 99, and 100 in a step's own record
    // stays 100. A negative number shows as 0.
    return std::clamp(WholeNumber(status.Value("Progress")), 0, runShare ? 99 : 100);
}

}  // namespace

TStatusPopup::TStatusPopup(Tray::Folders folders, QStringList arguments, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      folders_(std::move(folders)),
      arguments_(std::move(arguments)) {
    setObjectName("StatusPopup");
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    QFont verdana("Verdana", 8);
    setFont(verdana);

    auto* panel = new QWidget(this);
    // One pixel smaller on each side than the window, whose black background so shows as a thin
    // frame.
    panel->setGeometry(1, 1, kWidth - 2, kHeight - 2);
    panel->setAutoFillBackground(true);
    QPalette light = panel->palette();
    light.setColor(QPalette::Window, kPanel);
    light.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(light);

    BoldLabel("Job:", panel, 8, 8);
    job_name = new QLabel(kNoJob, panel);
    job_name->setGeometry(52, 8, 190, 16);
    BoldLabel("Task:", panel, 8, 28);
    cur_task = new QLabel(kNoTask, panel);
    cur_task->setGeometry(52, 28, 248, 16);

    gui = new QToolButton(panel);
    gui->setAutoRaise(true);
    gui->setText(QString::fromUtf8("\u25A1"));
    gui->setToolTip("Start Cairnstow User Interface");
    gui->setGeometry(262, 3, 20, 18);
    connect(gui, &QToolButton::clicked, this, &TStatusPopup::OpenMain);
    close = new QToolButton(panel);
    close->setAutoRaise(true);
    close->setText("_");
    close->setToolTip("Minimize to Traybar");
    close->setGeometry(284, 3, 20, 18);
    connect(close, &QToolButton::clicked, this, &TStatusPopup::Minimise);

    BoldLabel("Progress:", panel, 8, 56);
    progress = new QProgressBar(panel);
    progress->setObjectName("progress");
    progress->setGeometry(76, 58, 170, 12);
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setTextVisible(false);
    progress->setStyleSheet(QString("QProgressBar { border: none; background: %1; }"
                                    "QProgressBar::chunk { background: %2; }")
                                .arg(kPanel.name(), kGauge.name()));
    cancel = new TLinkLabel("Cancel", panel, [this] { CancelJob(); });
    cancel->setGeometry(256, 56, 46, 16);

    // The three timers are made here but not started: Start begins the polling and the icon, and
    // ShowPopup or Minimise begins a fade.
    fade = new QTimer(this);
    fade->setInterval(30);
    connect(fade, &QTimer::timeout, this, &TStatusPopup::FadeTick);
    poll_jobs = new QTimer(this);
    poll_jobs->setInterval(500);
    connect(poll_jobs, &QTimer::timeout, this, &TStatusPopup::PollJobs);
    init = new QTimer(this);
    init->setInterval(1000);
    connect(init, &QTimer::timeout, this, &TStatusPopup::InitTick);

    PopupMenu1 = new QMenu(this);
    OpenCairnstow1 = PopupMenu1->addAction("Open Cairnstow", this, &TStatusPopup::OpenMain);
    KillBackupProcess1 = PopupMenu1->addAction("Kill Backup Process", this, &TStatusPopup::KillJobs);
    HaltScheduler1 = PopupMenu1->addAction("Disable Scheduler", this, &TStatusPopup::SchedulerOff);
    EnableScheduler1 = PopupMenu1->addAction("Enable Scheduler", this, &TStatusPopup::SchedulerOn);
    RemoveTraybarIcon1 = PopupMenu1->addAction("Exit", this, &TStatusPopup::Exit);
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TStatusPopup::PrepareMenu);

    tray_icon = new QSystemTrayIcon(TrayIconImage(), this);
    tray_icon->setToolTip("Cairnstow Status Monitor");
    tray_icon->setContextMenu(PopupMenu1);
    connect(tray_icon, &QSystemTrayIcon::activated, this, &TStatusPopup::TrayActivated);

    askUser_ = [this](const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok | QMessageBox::Cancel, this);
        // exec runs an event loop of its own until the user answers, so timers keep firing
        // meanwhile. Closing the box with Escape counts as Cancel.
        return box.exec() == QMessageBox::Ok;
    };
    SetAlpha(0);
}

void TStatusPopup::Start() {
    poll_jobs->start();
    init->start();
}

const std::string& TStatusPopup::JobFolder() {
    // A folder once found is kept; while it is empty, the settings are read again at the next
    // call.
    if (jobFolder_.empty()) jobFolder_ = Tray::JobFolder(Tray::ReadSettings(folders_), folders_);
    return jobFolder_;
}

void TStatusPopup::SetAlpha(int alpha) {
    alpha_ = alpha;
    setWindowOpacity(alpha / 255.0);
}

void TStatusPopup::ShowPopup() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // QRect::right and bottom name the last pixel inside, hence the + 1. On a free area of
        // 1920 by 1040 at the origin, the popup goes to 1609, 959.
        move(area.right() + 1 - kWidth, area.bottom() + 1 - kHeight);
    }
    SetAlpha(0);
    fadeStep_ = kFadeStep;
    show();
    fade->start();
}

void TStatusPopup::Minimise() {
    fadeStep_ = -kFadeStep;
    fade->start();
    // Closed while a job is followed, the popup stays hidden for further statuses until the job
    // ends. With no job there is nothing to hold back.
    dismissed_ = countdown_ != 0;
}

void TStatusPopup::FadeTick() {
    // The tick after the last change finds nothing left to do and stops the timer. Fading out, 255
    // goes down by 20 to 15, which the limit below turns into 0 and a hidden window.
    if ((fadeStep_ > 0 && alpha_ < 255) || (fadeStep_ < 0 && alpha_ > 0))
        SetAlpha(std::clamp(alpha_ + fadeStep_, 0, 255));
    else
        fade->stop();
    if (alpha_ > 235) SetAlpha(255);
    if (alpha_ < 20) {
        SetAlpha(0);
        hide();
    }
}

void TStatusPopup::InitTick() {
    if (tray_icon->isVisible()) {
        // Once the icon is shown this timer has no more work.
        init->stop();
        return;
    }
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_icon->show();
        init->stop();
    } else {
        init->setInterval(5000);  // no notification area yet: try again later
    }
}

void TStatusPopup::TrayActivated(QSystemTrayIcon::ActivationReason reason) {
    // Trigger is the plain click; the other reasons, such as the one for the context menu, are
    // passed over.
    if (reason != QSystemTrayIcon::Trigger) return;
    if (isVisible() && alpha_ > 0) {
        Minimise();
    } else {
        // Keeps PollJobs from fading out a popup that the user opened: it minimises only while
        // this flag is off. Without it, a popup opened with no job running would close by itself.
        dismissed_ = true;
        ShowPopup();
    }
}

void TStatusPopup::Reset() {
    cur_task->setText(kNoTask);
    job_name->setText(kNoJob);
    progress->setValue(0);
}

std::string TStatusPopup::TakeJobFile() {
    const std::string& folder = JobFolder();
    DIR* listing = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (listing == nullptr) return {};
    std::string taken;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        // A writer's temporary file beside one ("daily.status.<n>.tmp") is
        // not one yet: it may be half written and is about to be renamed.
        if (name.ends_with(kStatusExtension) || name.ends_with(kRequestExtension)) {
            // The first match in the folder's order is taken and the rest wait for later polls.
            taken = name;
            break;
        }
    }
    ::closedir(listing);
    return taken;
}

void TStatusPopup::ReadStatus(const std::string& name) {
    const std::string path = JobFolder() + name;
    Core::StringList status;
    // A file that cannot be read stays where it is, so a later poll can try again; it is deleted
    // only after it has been read.
    if (!ReadJobSideFile(path, status)) return;
    // "daily.status" gives "daily", the name that CancelJob needs for its ".action" file.
    lastJob_ = name.substr(0, name.size() - std::strlen(kStatusExtension));
    job_name->setText(QString::fromStdString(lastJob_));
    cur_task->setText(QString::fromStdString(ShownTask(status, JobEngineRuns())));
    // Works from the text just shown, not from the record's own task, so bar and label agree on
    // "Done".
    progress->setValue(BarValue(cur_task->text(), status));
    ::unlink(path.c_str());
    const bool ended = cur_task->text() == "Done" || cur_task->text() == "Failed";
    if (countdown_ == 0) {
        // The first status of a run starts following it (the next one shows
        // it); the end of a run that was not followed starts nothing.
        if (!ended) countdown_ = kFollowTicks;
    } else if (ended) {
        // The end of a followed run is shown even when the user had closed the popup.
        if (!isVisible()) ShowPopup();
        countdown_ = kEndedTicks;
    } else {
        if (!isVisible() && !dismissed_) ShowPopup();
        // Each status starts the countdown afresh, so a job counts as followed for as long as its
        // records keep coming.
        countdown_ = kFollowTicks;
    }
}

void TStatusPopup::AnswerRequest(const std::string& name) {
    const std::string path = JobFolder() + name;
    Core::StringList request;
    if (!ReadJobSideFile(path, request)) return;
    // "daily.request" is answered in "daily.action".
    const std::string answer = JobFolder() + name.substr(0, name.size() - std::strlen(kRequestExtension)) + ".action";
    ::unlink(path.c_str());
    // The question runs its own event loop, in which polling would go on and could open a second
    // question over the first. The countdown stands still until the answer is given.
    poll_jobs->stop();
    const bool ok = askUser_(QString::fromStdString(request.Value("Title")),
                             QString::fromStdString(request.Value("Request")));
    poll_jobs->start();
    WriteJobAction(answer, Core::MString(ok ? "Continue" : "Stop"));  // a failure is passed over
}

void TStatusPopup::PollJobs() {
    // The marker stays: the uninstall removes it at its last step, and a
    // tray started until then ends at once as well.
    if (Exists(folders_.program + Tray::kStopMarker)) {
        // Remove searches the loaded list, so Load has to come first.
        startup_.Load();
        startup_.Remove(Tray::kTrayEntry);
        // Exit only asks the event loop to end; the return keeps the rest of this poll from
        // running.
        Exit();
        return;
    }
    // Counted down before the file is read, so a value set by ReadStatus lasts its full number of
    // polls. It also runs down while the lock below is held.
    if (countdown_ > 0) --countdown_;
    // A poll that finds neither file changes nothing while the engine runs:
    // it rewrites its status file after each step and this tray deletes it
    // on reading, so a followed job is over only when its status says so
    // ("Done", "Failed"), when its engine is gone, or when it has written
    // none for the whole countdown.
    if (!Core::Platform::NamedLock::IsHeld(kGuiLock)) {
        if (const std::string name = TakeJobFile(); !name.empty()) {
            if (name.ends_with(kStatusExtension))
                ReadStatus(name);
            else
                AnswerRequest(name);
        }
        // Runs after the file was read, so a "Done" taken in this poll is seen before a missing
        // engine can count as a failure.
        EndRunWithoutEngine();
    }
    // These three steps end a run. The flag is cleared once the popup is hidden, so the next run
    // may show itself; a popup at full opacity starts to fade; and the texts are reset only when
    // it is gone, so that they do not change before the user's eyes.
    if (countdown_ == 0 && !isVisible() && dismissed_) dismissed_ = false;
    if (countdown_ == 0 && alpha_ == 255 && !dismissed_) Minimise();
    if (countdown_ == 0 && alpha_ == 0 && cur_task->text() != kNoTask) Reset();
    InstallOnce();
}

void TStatusPopup::EndRunWithoutEngine() {
    const QString task = cur_task->text();
    // A backup that reads "Starting Verify" hands on to its verify run,
    // which takes the job lock a moment later.
    if (countdown_ == 0 || task == "Done" || task == "Failed" || task == "Starting Verify" || JobEngineRuns()) return;
    // Besides showing the failure, this text makes the next poll return early above, so the
    // countdown set here is not renewed and can run out.
    cur_task->setText("Failed");
    if (!isVisible()) ShowPopup();
    countdown_ = kEndedTicks;
}

void TStatusPopup::InstallOnce() {
    if (!install_ || arguments_.isEmpty()) return;
    const QString& first = arguments_.front();
    if (!Tray::IsInstallSwitch(first.toStdString())) return;
    // Cleared before the attempt, so an entry that cannot be written is not tried again at the
    // next poll.
    install_ = false;
    Tray::InstallStartupEntry(first.toStdString(),
                              QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString(),
                              folders_.program);
}

void TStatusPopup::OpenMain() {
    Tray::StartIn("", Tray::MainProgramCommand(folders_.program, countdown_ != 0));
    // Fades like Minimise but leaves dismissed_ as it is, so a later status of the followed job
    // can bring the popup back.
    fadeStep_ = -kFadeStep;
    fade->start();
}

void TStatusPopup::CancelJob() {
    // With no job followed, lastJob_ is empty or names a run that is over.
    if (countdown_ == 0) return;
    WriteJobAction(JobFolder() + lastJob_ + ".action", Core::MString("Stop"));  // a failure is passed over
}

void TStatusPopup::KillJobs() {
    if (!JobFolder().empty()) Tray::WriteKillJobFile(JobFolder());  // a failure is passed over
    // Done whether or not the file above could be written, so the job programs are ended without
    // waiting for the scheduler.
    Process::KillProcessByName(Tray::kJobProgram);
}

void TStatusPopup::SchedulerOff() {
    Tray::StartIn(folders_.program, Tray::SchedulerCommand(folders_.program, "--stop"));
    // The uninstall follows three seconds after the stop, without a check that the stop has
    // finished. With "this" as its context, the call is dropped if the popup is destroyed first.
    QTimer::singleShot(3000, this, [this] {
        Tray::StartIn(folders_.program, Tray::SchedulerCommand(folders_.program, "--uninstall"));
    });
}

void TStatusPopup::SchedulerOn() {
    Tray::StartIn(folders_.program, Tray::SchedulerCommand(folders_.program, "--install"));
    // The reverse of SchedulerOff: installed first, then started after the same pause.
    QTimer::singleShot(3000, this, [this] {
        Tray::StartIn(folders_.program, Tray::SchedulerCommand(folders_.program, "--start"));
    });
}

void TStatusPopup::PrepareMenu() {
    // Read again whenever the menu opens, so a changed admin group counts at once.
    std::string group = Tray::SettingValue(Tray::ReadSettings(folders_), kAdminGroupSetting);
    if (group.empty()) group = kDefaultAdminGroup;
    const bool administrator = Tray::IsAdministrator(group);
    HaltScheduler1->setEnabled(administrator);
    EnableScheduler1->setEnabled(administrator);
    const bool scheduling = Process::IsProcessRunning(Tray::kSchedulerProgram);
    // One of the two scheduler entries is visible at a time, depending on whether the scheduler
    // runs. Users outside the admin group still see it, but greyed out.
    EnableScheduler1->setVisible(!scheduling);
    HaltScheduler1->setVisible(scheduling);
}

void TStatusPopup::Exit() { QCoreApplication::quit(); }
