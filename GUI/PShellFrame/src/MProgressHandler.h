// The main window's progress sink: every long operation of the editor begins
// an action here, and the page containers show the oldest running one.
//
// Workers call BeginAction (StartAction), SetProgress, IsCancelled and
// EndAction; the page containers' status timers call GetCurrentAction and the
// accessors on the main thread. The flags are atomics, each written by one
// side only.
#pragma once

#include "Container/IList.h"
#include "Progress/IProgressHandler.h"

#include <atomic>

class MProgressAction : public Core::IProgressAction {
public:
    void SetProgress(int percent) override;
    bool IsCancelled() override;

    // Whether the operation ever asked IsCancelled: only then may a person
    // cancel it.
    bool IsCancellable() const { return cancellable_; }
    // Whether it ever set a percentage: only then is a gauge shown.
    bool HasProgress() const { return hasProgress_; }
    int GetProgress() const { return progress_; }
    // The person asks to stop it.
    void Cancel() { cancelRequested_ = true; }

private:
    std::atomic<int> progress_{0};
    std::atomic<bool> cancelRequested_{false};
    std::atomic<bool> cancellable_{false};
    std::atomic<bool> hasProgress_{false};
};

class MProgressHandler : public Core::IProgressHandler {
public:
    MProgressHandler();

    // A new action named title, appended to the running ones.
    Core::MReference<Core::IProgressAction> StartAction(const Core::MString& title) override;
    // Removes action; one that is not running is ignored.
    void EndAction(Core::MReference<Core::IProgressAction> action) override;
    // The oldest running action; the empty handle when none runs.
    Core::MReference<Core::IProgressAction> GetCurrentAction() override;

    // Files a handler of the frame as "progress_handler" unless one is filed
    // already; a plain handler filed by an earlier user is replaced. Returns
    // the frame's handler.
    static Core::MReference<MProgressHandler> Install();

private:
    Core::MReference<Core::IList<Core::MReference<Core::IProgressAction>>> actions_;
};
