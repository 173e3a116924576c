// The page object of a files form: the backup page "backup/files", which
// offers the places of "sources.xml" for the current backup job, or the
// restore page "restore/files", which shows the backup that the current
// restore job names under "Restore Source". Picking entries edits the job's
// "Sources/include" and "Sources/exclude" through the nodes' own commands.
//
// It files itself under its page path once the form has built its views and
// hears the registry from then on: its current job (prefix + "/current_job")
// and "init_pages" bind the form to the job then registered. Notices may come
// on any thread: the binding is done on the main thread.
#pragma once

#include "IView.h"
#include "IViewHandler.h"
#include "JobNode.h"
#include "ObjectRegistry/IRegistryObserver.h"
#include "PageCommands.h"
#include "UIFileSession.h"

#include <QPointer>

#include <atomic>
#include <string>

namespace SourcePicker {

class TFiles;

class MFilesPage : public Core::IRegistryObserver, public ICommandable {
public:
    // Chooses the page's kind and publishes "page_name" and its side bars.
    explicit MFilesPage(TFiles* form);
    ~MFilesPage() override;

    void Notify(Core::MString name) override;
    // The page takes no commands.
    void Command(Core::MString name) override;
    // A new, empty list.
    Core::MReference<CommandList> GetCommands() override;

    // The form's first tick: the views, the backup page's tree, and the
    // page filed and observing.
    void SetUp();
    void Detach();

    std::string Prefix() const { return prefix_; }
    Core::MString PagePath() const { return Core::MString((prefix_ + "/files").c_str()); }
    bool IsBackupPage() const { return prefix_ == "backup"; }

    bool setupPending = true;
    std::atomic<bool> refreshPending{false};
    Core::MReference<IViewHandler> viewHandler;
    ViewRef listView;
    ViewRef treeView;
    UIFileSessionRef fileSession;
    // The node the views show once the next visible tick has refreshed them
    // (a refresh forgets the current node).
    NodeRef shownNext;
    int selectionKey = 0;

private:
    void BindCurrentJob();
    // A new tree over the job (a session of its own), shown in the views.
    void ShowBackupTree(const JobNodeRef& job);
    void ShowRestoreTree(const JobNodeRef& job);

    QPointer<TFiles> form_;
    std::string prefix_;
    bool observing_ = false;
};

}  // namespace SourcePicker
