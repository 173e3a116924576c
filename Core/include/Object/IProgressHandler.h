// The progress display that long operations report to: the main window frame
// registers its own handler as "progress_handler"; processes without a frame
// use the plain one below, which shows nothing.
#pragma once

#include "Object/IObject.h"
#include "Object/MReference.h"
#include "String/MString.h"

#include <cstdint>

namespace Core {

// One running operation on the display. Slots after IObject's: SetProgress,
// IsCancelled. The plain action ignores progress and is never cancelled.
class IProgressAction : public IObject {
public:
    ~IProgressAction() override = default;

    // How far the action is, in percent.
    virtual void SetProgress(int32_t /*percent*/) {}
    // True once the user has asked to cancel.
    virtual bool IsCancelled() { return false; }
};

// Slots after IObject's: StartAction, EndAction. The plain handler hands out
// plain actions and only lets them go at the end.
class IProgressHandler : public IObject {
public:
    ~IProgressHandler() override = default;

    // Starts a display titled title and returns its action.
    virtual MReference<IProgressAction> StartAction(MString /*title*/) {
        return MReference<IProgressAction>(new IProgressAction());
    }
    // Ends the display of action.
    virtual void EndAction(MReference<IProgressAction> action) { action = MReference<IProgressAction>(); }
};

}  // namespace Core
