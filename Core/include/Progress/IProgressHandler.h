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
// EndAction, GetCurrentAction. The plain handler hands out plain actions, only
// releases them and has no current action.
class IProgressHandler : public IObject {
public:
    ~IProgressHandler() override;

    // Starts showing an action under title.
    virtual MReference<IProgressAction> StartAction(const MString& title);
    // Ends the action; the handler lets go of it.
    virtual void EndAction(MReference<IProgressAction> action);
    // The action to show now; the empty handle when there is none.
    virtual MReference<IProgressAction> GetCurrentAction() { return {}; }
};

// The registered "progress_handler". When none is registered (or the name
// holds another kind of object), a plain handler is registered and returned.
// The test and the store run under one lock of the process, shared with
// SetProgressHandler.
MReference<IProgressHandler> GetProgressHandler();

// Registers handler as "progress_handler", replacing whatever was there,
// under the lock of GetProgressHandler.
void SetProgressHandler(MReference<IProgressHandler> handler);

}  // namespace Core
