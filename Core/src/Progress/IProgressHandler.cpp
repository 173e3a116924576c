#include "Progress/IProgressHandler.h"

#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"

#include <mutex>

namespace Core {

namespace {

constexpr int kGetProgressHandlerCode = 47781234;
constexpr int kSetProgressHandlerCode = 58310472;

std::mutex& HandlerLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

// Out of line, so that the type information lives once, in baselib, for every
// library that casts to these interfaces.
IProgressAction::~IProgressAction() = default;
IProgressHandler::~IProgressHandler() = default;

MReference<IProgressAction> IProgressHandler::StartAction(const MString& /*title*/) {
    return MReference<IProgressAction>(new IProgressAction);
}

void IProgressHandler::EndAction(MReference<IProgressAction> /*action*/) {}

MReference<IProgressHandler> GetProgressHandler() {
    return Guarded(kGetProgressHandlerCode, [] {
        std::lock_guard guard(HandlerLock());
        const MReference<IObjectRegistry> registry = GetObjectRegistry();
        // Get raises for a name nothing was stored under: ask first.
        if (registry->Exists(RegistryNames::kProgressHandler)) {
            const MReference<IObject> found = registry->Get(RegistryNames::kProgressHandler);
            if (found.IsValid() && dynamic_cast<IProgressHandler*>(found.GetObject()) != nullptr)
                return MReference<IProgressHandler>(found);
        }
        MReference<IProgressHandler> plain(new IProgressHandler);
        registry->Set(RegistryNames::kProgressHandler, MReference<IObject>(plain));
        return plain;
    });
}

void SetProgressHandler(MReference<IProgressHandler> handler) {
    Guarded(kSetProgressHandlerCode, [&] {
        std::lock_guard guard(HandlerLock());
        GetObjectRegistry()->Set(RegistryNames::kProgressHandler, MReference<IObject>(handler));
    });
}

}  // namespace Core
