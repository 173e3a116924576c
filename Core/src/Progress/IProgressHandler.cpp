#include "Progress/IProgressHandler.h"

#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Thread/MCriticalSection.h"
#include "Object/ScopeLock.h"

namespace Core {

// Out of line, so that the type information lives once, in baselib, for every
// library that casts to these interfaces.
IProgressAction::~IProgressAction() = default;
IProgressHandler::~IProgressHandler() = default;

MReference<IProgressAction> IProgressHandler::StartAction(const MString& /*title*/) {
    return MReference<IProgressAction>(new IProgressAction);
}

MReference<IProgressHandler> IProgressHandler::GetInstance() {
    // Process-wide, so that two first callers never register two handlers.
    static MCriticalSection* const section = new MCriticalSection;
    ScopeLock lock(*section, 87522551);
    const MReference<IObjectRegistry> registry = IObjectRegistry::GetInstance();
    const MString name(RegistryNames::kProgressHandler);
    if (registry->Exists(name)) return MReference<IProgressHandler>(registry->Get(name));
    MReference<IProgressHandler> plain(new IProgressHandler);
    registry->Set(name, plain);
    return plain;
}

void IProgressHandler::EndAction(MReference<IProgressAction> /*action*/) {}

}  // namespace Core
