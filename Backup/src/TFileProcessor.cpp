/*
 * Runs a job inside a Qt form, driven by two timers. The first fires 200 ms after construction and
 * executes the job within its own event; the second asks the registry to flush its updates every
 * 100 ms. During a job the second can fire only when events are pumped, as ProcessMessages does.
 * CloseForm leaves a mark that ends the application with the job's exit status.
 */
#include "TFileProcessor.h"

#include "MBackupPage.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"

#include <QCoreApplication>

TFileProcessor::TFileProcessor(QWidget* owner) : Forms::TForm(owner) {
    setWindowTitle(QStringLiteral("FileProcessor"));
    KeepBackupPage(this, Core::MReference<MBackupPage>(new MBackupPage(this)));
    run_.setInterval(200);
    object_registry_.setInterval(100);
    connect(&run_, &QTimer::timeout, this, [this] { runTimer(); });
    connect(&object_registry_, &QTimer::timeout, this, [this] { object_registryTimer(); });
    run_.start();
    object_registry_.start();
}

TFileProcessor::~TFileProcessor() = default;

void TFileProcessor::SetCaption(const Core::MString& caption) {
    setWindowTitle(QString::fromUtf8(caption.view().data(), static_cast<qsizetype>(caption.Length())));
}

void TFileProcessor::ProcessMessages() { QCoreApplication::processEvents(); }

void TFileProcessor::CloseForm() {
    closed_ = true;
    close();
}

void TFileProcessor::runTimer() {
    // Stopped before the job starts: events pumped during the run could otherwise fire this timer
    // again and start a second job inside the first.
    run_.stop();
    JobRun run(*this);
    run.Execute();
    // The application ends once this event has returned.
    if (closed_) QCoreApplication::exit(run.ExitStatus());
}

void TFileProcessor::object_registryTimer() {
    try {
        Core::Guarded(37473225, [] { Core::GetObjectRegistry()->SetString("flush_updates", ""); });
    } catch (...) {
        // logged with its code; the next tick tries again
    }
}
