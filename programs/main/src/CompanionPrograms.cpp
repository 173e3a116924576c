#include "CompanionPrograms.h"

#include "Platform/ProcessLauncher.h"
#include "Platform/System.h"

namespace MainProgram {

void StartCompanion(const char* program, const std::string& switchText) {
    const std::string path = Core::Platform::ExecutableFolder() + program;
    Core::RunProgram("\"" + path + "\" " + Core::Platform::QuoteArgument(switchText), false);
}

}  // namespace MainProgram
