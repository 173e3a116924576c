// The form's construction, its update cycle and the small handlers.
#include "RestoreFromForm.h"

#include "BackupName.h"
#include "ColorTranslator.h"
#include "MRestoreFromPage.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "QtText.h"
#include "Uitools.h"
#include "kit/FormHandlers.h"
#include "kit/ObjectNames.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

namespace RestoreSource {

std::unique_ptr<QFileDialog> BackupFileDialog(QWidget* parent, const QString& name) {
    auto dialog = std::make_unique<QFileDialog>(parent, QString(), name, "Backup File (*.cwa *.cwi *.xml)");
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // The dialog drawn by the toolkit itself: its date column is as wide as
    // its dates, which the default width cuts ("17 Dec...:11:03").
    if (auto* details = dialog->findChild<QTreeView*>("treeView")) {
        QHeaderView* header = details->header();
        // The name column takes the spare width in place of the last one. Left stretching, the
        // last column would not follow its contents; the loop therefore starts at 1 and leaves
        // column 0 alone.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    return dialog;
}

// Builds the widgets, then the handlers, then the page, and starts the timer last, because the
// first tick reads page_ and hands File to the page's SetUp.
TRestoreFrom::TRestoreFrom() {
    Core::Guarded(52792479, [&] {
        setObjectName("RestoreFrom");
        setWindowTitle("Restore From");
        resize(700, 300);
        auto* form = new QVBoxLayout(this);
        form->setContentsMargins(0, 0, 0, 0);

        Target = Kit::MakeNamed<QGroupBox>("Target", this);
        Target->setTitle(" Backup File ");
        QFont bold = Target->font();
        bold.setBold(true);
        Target->setFont(bold);
        Target->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        auto* targetLayout = new QVBoxLayout(Target);
        PTarget = Kit::MakeNamed<QWidget>("PTarget", Target);
        // Child widgets inherit the font of the group box, so without a plain font of its own the
        // row below the bold title would be bold too.
        QFont plain = bold;
        plain.setBold(false);
        PTarget->setFont(plain);
        auto* rows = new QVBoxLayout(PTarget);
        rows->setContentsMargins(0, 0, 0, 0);
        targetLayout->addWidget(PTarget);
        form->addWidget(Target);
        form->addStretch(1);

        PLocation = Kit::MakeNamed<QWidget>("PLocation", PTarget);
        rows->addWidget(PLocation);
        auto* line = new QHBoxLayout(PLocation);
        line->setContentsMargins(8, 2, 8, 2);
        auto* caption = Kit::MakeNamed<QLabel>("Label7", "Backup File", PLocation);
        caption->setFixedWidth(88);
        line->addWidget(caption);
        auto* image = Kit::MakeNamed<QLabel>("Image1", PLocation);
        image->setPixmap(Kit::Picture("document-open", 16));
        line->addWidget(image);
        File = Kit::MakeNamed<QLineEdit>("File", PLocation);
        File->setFixedWidth(289);
        line->addWidget(File);
        browse_file = Kit::MakeNamed<QPushButton>("browse_file", "...", PLocation);
        browse_file->setFlat(true);
        browse_file->setFixedSize(22, 20);
        line->addWidget(browse_file);
        line->addWidget(Kit::MakeNamed<QLabel>("Label3", "( Select Source File )", PLocation));
        line->addStretch(1);

        Icons = Kit::MakeNamed<QWidget>("Icons", this);
        PageIcon = Kit::MakeNamed<QLabel>("PageIcon", Icons);
        PageIcon->setPixmap(Kit::Picture("document-open", 24));
        Icons->hide();

        connect(browse_file, &QPushButton::clicked, this, [this] { browse_fileClick(false); });
        connect(File, &QLineEdit::returnPressed, this, [this] { FileKeyPress(); });
        // QLineEdit has no signal for gaining the focus, so the form watches the edit's events
        // through eventFilter.
        File->installEventFilter(this);
        openDialog = [this] {
            const std::unique_ptr<QFileDialog> dialog = BackupFileDialog(this, odlgFileName);
            // value(0) gives an empty string for an empty list, so an accepted dialog without a
            // file looks the same to the caller as a cancelled one.
            return dialog->exec() == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
        };
        commandLine = QCoreApplication::arguments().mid(1);

        UiCommon::TranslateColors(this);
        page_ = Core::MReference<MRestoreFromPage>(new MRestoreFromPage(this));

        update = Kit::MakeNamed<QTimer>("update", this);
        update->setInterval(100);
        connect(update, &QTimer::timeout, this, [this] { updateTimer(); });
        update->start();
    });
}

TRestoreFrom::~TRestoreFrom() {
    Core::GuardedNoThrow(27736105, [&] {
        update->stop();
        // Another holder of the reference, such as a caller of Page(), can keep the page alive
        // after the form, so its registration is ended here and not left to its destructor.
        if (page_.IsValid()) page_->Detach();
    });
}

Core::MReference<MRestoreFromPage> TRestoreFrom::Page() const { return page_; }

// One tick sets up the page or updates its views, then looks at the command line, then publishes a
// waiting job. The order lets a job that the command-line opening leaves in pendingRestoreJob go
// out in the same tick.
void TRestoreFrom::updateTimer() {
    Kit::RunHandler(65111007, [&] {
        if (!page_.IsValid()) return;
        MRestoreFromPage& page = *page_;
        // The set-up first: the command-line opening needs the job tree.
        if (page.setupPending) {
            // Lowered before the call, so a set-up that throws is not tried again on each tick,
            // 100 ms apart.
            page.setupPending = false;
            page.SetUp(File);
            setWindowTitle("Restore From");
        } else if (UiCommon::PageIsVisible(this) && page.viewHandler.IsValid()) {
            page.viewHandler->DoUpdate();
        }
        // Once, when the main window is up: the backup the command line names.
        if (!commandLineOpened_ && UiCommon::GetAppVisible() != 0) {
            // Set before the opening: should that run an event loop of its own, a tick arriving
            // meanwhile does not open the backup a second time. It is also set when the arguments
            // name no backup, so they are not searched again.
            commandLineOpened_ = true;
            std::vector<std::string> arguments;
            for (const QString& argument : commandLine) arguments.push_back(argument.toStdString());
            const std::string backup = CommandLineBackup(arguments);
            if (!backup.empty()) {
                odlgFileName = QString::fromStdString(backup);
                browse_fileClick(true);
            }
        }
        if (page.pendingRestoreJob.IsValid()) {
            const JobNodeRef job = page.pendingRestoreJob;
            // Emptied before the calls below, while the local handle keeps the job alive. The same
            // job is then not published twice, and a new one stored during these calls stays for
            // the next tick instead of being wiped.
            page.pendingRestoreJob = JobNodeRef();
            Core::IObjectRegistry::GetInstance()->Set(kCurrentJob, Core::MReference<Core::IObject>(job));
            job->Update(NodeRef());
            UiCommon::GotoPage("restore/files");
        }
        // Until the main window is up commandLineOpened_ is false, which keeps the timer running
        // even for a hidden page; otherwise a backup named on the command line would wait until
        // someone showed this page.
        if (!UiCommon::PageIsVisible(this) && commandLineOpened_ && !page.pendingRestoreJob.IsValid())
            update->stop();
    });
}

void TRestoreFrom::showEvent(QShowEvent* event) {
    // Calling start() on a running timer would begin its interval anew and delay the next tick,
    // hence the test.
    if (!update->isActive()) update->start();
    QWidget::showEvent(event);
}

void TRestoreFrom::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Not when the whole window goes (closed, minimised): only the page does.
    if (event->spontaneous() || !window()->isVisible()) return;
    const QString typed = File->text().trimmed();
    // Text equal to takenText_ was already dealt with, so a name refused on Enter does not bring
    // up its message again when the page is left. Blanks alone count as empty, but the comparison
    // uses the text untrimmed, just as FileKeyPress stores it.
    if (!typed.isEmpty() && File->text() != takenText_) FileKeyPress();
}

void TRestoreFrom::FileKeyPress() {
    const QString typed = File->text();
    // Recorded before the check, so a refused name counts as taken as well as an opened one.
    takenText_ = typed;
    const QString plain = QString::fromStdString(PlainPath(typed.toStdString()));
    if (QFileInfo(plain).isFile() || typed.contains("log://")) {
        odlgFileName = typed;
        browse_fileClick(true);
    } else {
        UiCommon::cwShowMessage(Core::MString("Unable to open ") + FromQt(typed));
    }
}

// Files the focused control's name under "restore/restorefrom/current_control"; FileExit empties
// it when the focus leaves.
void TRestoreFrom::FileEnter() {
    Core::IObjectRegistry::GetInstance()->SetString(Core::MString(kPageName) + "/current_control", "File");
}

void TRestoreFrom::FileExit() {
    Core::IObjectRegistry::GetInstance()->SetString(Core::MString(kPageName) + "/current_control", "");
}

bool TRestoreFrom::eventFilter(QObject* watched, QEvent* event) {
    if (watched == File && event->type() == QEvent::FocusIn) FileEnter();
    if (watched == File && event->type() == QEvent::FocusOut) FileExit();
    // The base class decides the result. Returning true here would swallow the focus events, and
    // the edit would never see them.
    return QWidget::eventFilter(watched, event);
}

}  // namespace RestoreSource
