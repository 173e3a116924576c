// Helpers of the main window's tests: the page plug-ins loaded once into the
// process (the test pages and the real schedule page, not the page that
// hangs when it closes), a main window built and shown, and its tabs as the
// page switching sees them.
#pragma once

#include "DockTabForm.h"

#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Plugin/IPluginHandler.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace FrameTest {

// What the test process's "errors.log" holds.
std::string ErrorLog();

inline void LoadPages() {
    static const bool loaded = [] {
        auto handler = Core::GetPluginHandler();
        handler->Load(Core::MString("tests/pages/PTestPage*.so"));
        handler->Load(Core::MString("tests/pages/PTestJobs.so"));
        handler->Load(Core::MString("UI/PTimetable.so"));
        return true;
    }();
    (void)loaded;
}

inline void SetSetting(const char* key, const std::string& value) {
    Core::GetObjectRegistry()->SetString(Core::MString(Core::ConfigKeys::kConfigPrefix) + Core::MString(key),
                                         Core::MString(value));
}

// A main window after its start-up step, shown.
inline std::unique_ptr<TDockTab> StartMainWindow() {
    LoadPages();
    auto window = std::make_unique<TDockTab>();
    EXPECT_EQ(window->Level(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, 20000));
    return window;
}

// The group window of name docked in main; null when there is none.
inline TDockTab* Group(const TDockTab& main, const QString& name) {
    for (int i = 0; i < main.PageControl->count(); ++i)
        if (auto* group = dynamic_cast<TDockTab*>(main.PageControl->widget(i)); group && group->objectName() == name)
            return group;
    return nullptr;
}

// The names the polling matches, tab by tab ("" for indent and spacer tabs).
inline std::vector<std::string> TabNames(const TDockTab& window) {
    std::vector<std::string> names;
    for (int i = 0; i < window.PageControl->count(); ++i) names.push_back(window.TabMatchName(i).toStdString());
    return names;
}

inline std::string CurrentName(const TDockTab& window) {
    return window.TabMatchName(window.PageControl->currentIndex()).toStdString();
}

}  // namespace FrameTest
