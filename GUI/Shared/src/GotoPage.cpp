/*
 * Keeps one page switcher for the process behind a mutex. GotoPage copies it under the lock and
 * calls the copy afterwards, so a switcher may call back into these functions; with none set,
 * nothing happens.
 */
#include "GotoPage.h"

#include <mutex>
#include <utility>

namespace UiCommon {
namespace {

std::mutex& SwitcherGuard() {
    static std::mutex guard;
    return guard;
}

PageSwitcher& TheSwitcher() {
    static PageSwitcher switcher;
    return switcher;
}

}  // namespace

void SetPageSwitcher(PageSwitcher switcher) {
    std::lock_guard lock(SwitcherGuard());
    TheSwitcher() = std::move(switcher);
}

void GotoPage(const Core::MString& pagePath) {
    PageSwitcher switcher;
    {
        std::lock_guard lock(SwitcherGuard());
        switcher = TheSwitcher();
    }
    if (switcher) switcher(pagePath);
}

}  // namespace UiCommon
