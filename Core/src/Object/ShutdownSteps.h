// The run of the shutdown routine, apart from the services it closes.
#pragma once

#include <span>

namespace Core {

using ShutdownStep = void (*)();

// Runs the steps in order. A failure in one ends the run there: the later
// steps do not run, and the failure is logged and raised again under the
// function code of StopCore (61425537).
void RunShutdownSteps(std::span<const ShutdownStep> steps);

}  // namespace Core
