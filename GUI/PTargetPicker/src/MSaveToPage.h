// The page object of the save-to form: the page's face towards the editor.
//
// It files itself as "backup/saveto" once the form has built its views and
// hears the registry from then on: "backup/current_job" binds the form to
// that job's "Targets" node (made, with its target "001", when missing), and
// "validate_job", which the jobs page sends just before it saves, refuses a
// job whose first target has nowhere to go: "abort_run" becomes "1", the red
// frame shows and a message says why.
//
// Notices may come on any thread: what they change on the form and its views
// is done on the main thread. The page holds its form weakly, so a notice
// after the form is gone changes nothing.
#pragma once

#include "IView.h"
#include "IViewHandler.h"
#include "JobNode.h"
#include "MSettingValidator.h"
#include "ObjectRegistry/IRegistryObserver.h"
#include "PageCommands.h"

#include <QPointer>

#include <atomic>

namespace TargetPicker {

class TSaveTo;

// The page path, the registry name of the page object.
inline constexpr char kPageName[] = "backup/saveto";

class MSaveToPage : public Core::IRegistryObserver, public ICommandable {
public:
    // Publishes "page_name" and the side bars of the page.
    explicit MSaveToPage(TSaveTo* form);
    ~MSaveToPage() override;

    void Notify(Core::MString name) override;
    // The page takes no commands.
    void Command(Core::MString name) override;
    // None: an empty handle.
    Core::MReference<CommandList> GetCommands() override;

    // Files the page as "backup/saveto" and observes the registry (which
    // tells it the current job at once, when there is one).
    void Publish();
    // The form is going: the page stops observing the registry.
    void Detach();

    // The page's state, which the form reads and writes on the main thread.
    bool setupPending = true;
    std::atomic<bool> refreshPending{false};
    Core::MReference<IViewHandler> viewHandler;
    ViewRef listView;
    ViewRef settingsView;
    JobNodeRef targets;
    JobNodeRef currentJob;
    Core::MReference<MSettingValidatorFileName> fileNameValidator;

private:
    void BindCurrentJob();
    void ValidateJob();

    QPointer<TSaveTo> form_;
    bool observing_ = false;
};

}  // namespace TargetPicker
