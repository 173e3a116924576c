// Page switching of the job editor: the editor's main window installs the
// switcher; without one (job mode, tests) a switch does nothing.
#pragma once

#include "String/MString.h"

#include <functional>

namespace UiCommon {

using PageSwitcher = std::function<void(const Core::MString& pagePath)>;

// Installs switcher for the process; an empty one removes it.
void SetPageSwitcher(PageSwitcher switcher);

// Asks the main window to show the page named by pagePath.
void GotoPage(const Core::MString& pagePath);

}  // namespace UiCommon
