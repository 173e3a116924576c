// The progress display that long operations report to. The main window frame
// registers its own handler as "progress_handler" in the object registry; a
// process without one (job mode, tools) gets the plain handler below, which
// shows nothing and is never cancelled.
//
//     MReference<IProgressAction> action = handler->StartAction("Building Index");
//     action->SetProgress(40);
//     if (action->IsCancelled()) ...
//     handler->EndAction(action);
#pragma once

#include "Object/IObject.h"
#include "Object/MReference.h"
#include "String/MString.h"

namespace Core {

// One running action. Virtual operations after IObject's: SetProgress,
// IsCancelled. The plain action does nothing and is never cancelled.
class IProgressAction : public IObject {
public:
    ~IProgressAction() override;

    // How far the action is, in percent.
    virtual void SetProgress(int /*percent*/) {}
    // True once the user asked to cancel the action.
    virtual bool IsCancelled() { return false; }
};

// Starts and ends actions. Virtual operations after IObject's: StartAction,
// EndAction. The plain handler hands out plain actions and only releases them.
class IProgressHandler : public IObject {
public:
    ~IProgressHandler() override;

    // The shared handler: the object registered as "progress_handler", or,
    // when there is none yet, a new plain handler registered under that name.
    static MReference<IProgressHandler> GetInstance();

    // Starts showing an action under title.
    virtual MReference<IProgressAction> StartAction(const MString& title);
    // Ends the action; the handler lets go of it.
    virtual void EndAction(MReference<IProgressAction> action);
};

}  // namespace Core
