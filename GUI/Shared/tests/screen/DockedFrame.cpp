/*
 * Builds the main window once per process and keeps it in a file-wide pointer that Open fills and
 * Shut clears. Open loads the plug-ins, creates the window and waits for its pages. Page and Show
 * then work on that window, Show waiting until the requested form is visible.
 */
#include "DockedFrame.h"

#include "DockedPages.h"
#include "Uitools.h"

#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Plugin/IPluginHandler.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace TestScreen {

namespace {

using Core::MString;

DockedFrame* frame = nullptr;

}  // namespace

DockedFrame& DockedFrame::Open(const std::vector<std::string>& pagePlugins) {
    if (frame != nullptr) return *frame;
    QWidget* window = nullptr;
    // The ASSERT macros return without a value, which Open cannot do, so the steps run in a
    // lambda. After a failure control goes on below it, with window still null if "Tabs" was
    // missing.
    [&] {
        // The welcome page would stand over the window and take its focus.
        Core::GetObjectRegistry()->SetString(
            MString(Core::ConfigKeys::kConfigPrefix) + MString(Core::ConfigKeys::kGuiShowWelcome),
            MString(Core::RegistryNames::kOff));
        auto handler = Core::GetPluginHandler();
        handler->Load(MString("UI/PShellFrame.so"));
        for (const std::string& plugin : pagePlugins) handler->Load(MString(plugin));
        Core::MReference<Core::IPlugin> tabs = handler->GetPlugins()->Get(MString("Tabs"));
        ASSERT_TRUE(tabs.IsValid()) << "no plug-in \"Tabs\" in UI/PShellFrame.so";
        window = static_cast<QWidget*>(tabs->Create());
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, 20000)) << "the main window never showed";
        // A page builds its views at the first tick of its "update" timer and
        // takes no job before that.
        std::vector<std::unique_ptr<QSignalSpy>> ticks;
        // An inactive timer would never tick and would use up the whole wait, so it gets no spy.
        // Ticks count from here on; with no active timer the wait ends at once.
        for (QTimer* timer : window->findChildren<QTimer*>("update"))
            if (timer->isActive()) ticks.push_back(std::make_unique<QSignalSpy>(timer, &QTimer::timeout));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return std::all_of(ticks.begin(), ticks.end(), [](const auto& spy) { return spy->count() > 0; }); },
            30000))
            << "a docked page never ticked";
    }();
    // Stored even after a failed step, so later calls return at once and do not repeat the waits.
    frame = new DockedFrame(window);
    return *frame;
}

void DockedFrame::Shut() {
    if (frame == nullptr) return;
    delete frame->window_;
    delete frame;
    frame = nullptr;
}

QWidget* DockedFrame::Page(const QString& group, const QString& page) const { return DockedPage(window_, group, page); }

bool DockedFrame::Show(const QString& group, const QString& page) const {
    const QWidget* form = Page(group, page);
    if (form == nullptr) return false;
    // The group and page names are joined in lower case: "Backup" and "Files" ask for
    // "backup/files".
    UiCommon::GotoPage(MString((group + "/" + page).toLower().toStdString()));
    return QTest::qWaitFor([&] { return UiCommon::PageIsVisible(form); }, 5000);
}

}  // namespace TestScreen
