// The engine's form: the object that the plug-in "FileProcessor" makes. Its
// run timer fires once, 200 ms after the form is made, and runs one whole job
// inside that event (JobRun); its registry timer lets the object registry
// deliver its queued notices every 100 ms. Made on the main thread of a
// running QApplication; when the job has ended and closed the form, the
// application's message loop ends with the job's exit status
// (QCoreApplication::exit, JobExitStatus).
#pragma once

#include "Form.h"
#include "JobRun.h"

#include <QTimer>

class TFileProcessor : public Forms::TForm, public JobRunHost {
public:
    explicit TFileProcessor(QWidget* owner = nullptr);
    ~TFileProcessor() override;

    void SetCaption(const Core::MString& caption) override;
    void ProcessMessages() override;
    void CloseForm() override;

    // The run timer's event: the job, exactly once.
    void runTimer();
    // The registry timer's event: sets "flush_updates", which delivers the
    // registry's queued notices.
    void object_registryTimer();

    bool IsClosed() const { return closed_; }

private:
    QTimer run_;
    QTimer object_registry_;
    bool closed_ = false;
};
