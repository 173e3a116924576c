// Asking the user for a request value of a job while it is loaded.
#pragma once

#include "String/MString.h"

namespace JobRequest {

// The answer for request (the text after "::REQUEST_ON_FIRST_EXEC;":
// caption;prompt;default;) of the node named nodeName: the text of a modal
// input dialog (password echo for "ssword" nodes), whichever button closed
// it. Without a display, or off the GUI thread, the default answer, logged
// by node name only; it never blocks.
Core::MString Ask(const Core::MString& request, const Core::MString& nodeName);

}  // namespace JobRequest
