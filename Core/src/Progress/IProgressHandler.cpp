#include "Progress/IProgressHandler.h"

namespace Core {

// Out of line, so that the type information lives once, in baselib, for every
// library that casts to these interfaces.
IProgressAction::~IProgressAction() = default;
IProgressHandler::~IProgressHandler() = default;

MReference<IProgressAction> IProgressHandler::StartAction(const MString& /*title*/) {
    return MReference<IProgressAction>(new IProgressAction);
}

void IProgressHandler::EndAction(MReference<IProgressAction> /*action*/) {}

}  // namespace Core
