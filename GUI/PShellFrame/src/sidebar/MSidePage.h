// The registry observer behind one side bar: it hears the page object, the
// page's focused control and the current job, and keeps the side bar's task
// rows, help text and job summary in step with them.
//
// Notices come on whatever thread sets or flushes a registry name. The side
// page takes its own lock, reads what changed (under the registry's lock for
// registry objects), and hands every change of a control to the main thread.
// It holds its side bar weakly: once the side bar is gone a notice changes
// nothing, and Detach (called by the side bar as it goes) takes the side page
// out of the registry's observers and the summary off its job.
#pragma once

#include "JobSummary.h"
#include "ObjectDetails.h"
#include "ObjectRegistry/IRegistryObserver.h"
#include "PageCommands.h"
#include "String/MString.h"

#include <QPointer>

class TSideBar;

class MSidePage : public Core::IRegistryObserver {
public:
    // For page, serving sideBar; observes nothing yet.
    MSidePage(const Core::MString& page, TSideBar* sideBar);
    ~MSidePage() override;

    // Makes the details object for "backup/files" and pages whose name holds
    // "log", observes the registry (which tells it at once the page object
    // and current job registered before it) and fills the help text for the
    // page itself. Main thread, once the side page is held by a handle.
    void Attach();
    void Notify(Core::MString name) override;

    // Runs the page's command word; nothing before the page is registered.
    // Main thread.
    void RunCommand(const Core::MString& word);
    // Stops observing the registry, the job and the details string.
    void Detach();

    // The help item of key ("<page>" or "<page>/<control>") as the help
    // panel's HTML: the red key first in debug mode, its "/" as line breaks;
    // the item's title in bold; "<br>" and its short text. The key is
    // escaped, the help texts are HTML already. Raises when "help://<key>"
    // has no file system.
    static Core::MString HelpText(const Core::MString& key, bool debug);

private:
    void ShowHelp(const Core::MString& key);
    void TakeCommandable();
    void TakeCurrentJob();

    const bool debug_;
    const Core::MString page_;
    // The names heard, made once: the registry tells every name it announces.
    const Core::MString controlName_;
    const Core::MString jobName_;
    QPointer<TSideBar> sideBar_;
    Core::MString lastControl_;
    Core::MReference<ICommandable> commandable_;
    Core::MReference<MJobSummary> summary_;
    Core::MReference<MObjectDetails> details_;
    bool observing_ = false;
};
