/*
 * Keeps the running actions in one list in the order they began, so that when the front one ends
 * the next oldest moves up. Only starting, ending and looking up an action touch the list;
 * percentages and cancel requests travel through the atomics of the action itself, which worker
 * and main thread hold at the same time.
 */
#include "MProgressHandler.h"

#include "Container/MListImplVector.h"
#include "Object/Exception.h"
#include "Object/ScopeLock.h"

namespace {
constexpr int kStartAction = 60412735;
constexpr int kEndAction = 60412736;
constexpr int kCurrentAction = 60412737;
constexpr int kInstall = 60412738;
}  // namespace

void MProgressAction::SetProgress(int percent) {
    progress_ = percent;
    // Set after the value, so a reader that sees the flag finds a percentage that was really
    // stored.
    hasProgress_ = true;
}

bool MProgressAction::IsCancelled() {
    // The question itself marks the action as cancellable, so a worker must ask at least once, and
    // keep asking, before a request can reach it.
    cancellable_ = true;
    return cancelRequested_;
}

MProgressHandler::MProgressHandler()
    : actions_(new Core::MListImplVector<Core::MReference<Core::IProgressAction>>) {}

Core::MReference<Core::IProgressAction> MProgressHandler::StartAction(const Core::MString& title) {
    return Core::Guarded(kStartAction, [&] {
        Core::MReference<Core::IProgressAction> action(new MProgressAction);
        action->SetName(title);
        actions_->Add(action);
        return action;
    });
}

void MProgressHandler::EndAction(Core::MReference<Core::IProgressAction> action) {
    Core::Guarded(kEndAction, [&] {
        // One lock covers the test and the removal, so two calls ending the same action cannot
        // both find it.
        Core::ObjScopeLock lock(actions_->GetId32(), kEndAction);
        if (action.IsValid() && actions_->Contains(action)) actions_->Remove(action);
    });
}

Core::MReference<Core::IProgressAction> MProgressHandler::GetCurrentAction() {
    return Core::Guarded(kCurrentAction, [&] {
        // Without the lock the last action could end between Count and Get(0), and the front
        // element would be gone.
        Core::ObjScopeLock lock(actions_->GetId32(), kCurrentAction);
        return actions_->Count() == 0 ? Core::MReference<Core::IProgressAction>() : actions_->Get(0);
    });
}

Core::MReference<MProgressHandler> MProgressHandler::Install() {
    return Core::Guarded(kInstall, [] {
        const Core::MReference<Core::IProgressHandler> filed = Core::GetProgressHandler();
        // Nothing filed and a handler of another class both fail this cast and lead to a new one;
        // later calls find that one and return it.
        if (dynamic_cast<MProgressHandler*>(filed.GetObject()) != nullptr)
            return Core::MReference<MProgressHandler>(filed);
        Core::MReference<MProgressHandler> own(new MProgressHandler);
        Core::SetProgressHandler(Core::MReference<Core::IProgressHandler>(own));
        return own;
    });
}
