// The page forms of the editor's main window as the frame docks them, found
// and turned to as a person does: the tab groups hold group windows named
// after the group ("Backup"), whose tabs hold page containers named after
// the group, the page and the page's place in the layout ("BackupFiles3").
// Header only, with nothing but Qt: a test's plug-in inside the staged
// editor uses it as well as a test process.
#pragma once

#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

#include <utility>
#include <vector>

namespace TestScreen {

// The form of page in the tab group group of window (form names the form
// when its object name is not the page's); null when the frame docked none.
inline QWidget* DockedPage(const QWidget* window, const QString& group, const QString& page,
                           const QString& form = QString()) {
    if (window == nullptr) return nullptr;
    const QString prefix = group + page;
    for (const QTabWidget* groups : window->findChildren<QTabWidget*>())
        for (int g = 0; g < groups->count(); ++g) {
            const QWidget* groupWindow = groups->widget(g);
            if (groupWindow == nullptr || groupWindow->objectName() != group) continue;
            for (const QTabWidget* pages : groupWindow->findChildren<QTabWidget*>())
                for (int p = 0; p < pages->count(); ++p) {
                    const QWidget* container = pages->widget(p);
                    if (container == nullptr || !container->objectName().startsWith(prefix)) continue;
                    bool number = false;
                    container->objectName().mid(prefix.size()).toInt(&number);
                    if (number)
                        if (auto* found = container->findChild<QWidget*>(form.isEmpty() ? page : form)) return found;
                }
        }
    return nullptr;
}

// Clicks the tabs that lead to form, outermost first, each once it is the
// one to click, and waits until form is on screen; false when a tab does not
// turn or the form does not show within ms for each step.
inline bool ClickTabsTo(QWidget* form, int ms = 15000) {
    if (form == nullptr) return false;
    std::vector<std::pair<QTabWidget*, int>> path;
    for (QWidget* below = form; below != nullptr; below = below->parentWidget()) {
        QWidget* above = below->parentWidget();
        // A tab page lies in the tab widget's stack, whose parent is the tab widget.
        auto* tabs = above != nullptr ? qobject_cast<QTabWidget*>(above->parentWidget()) : nullptr;
        if (tabs != nullptr && tabs->indexOf(below) >= 0) path.insert(path.begin(), {tabs, tabs->indexOf(below)});
    }
    for (const auto& [tabs, index] : path) {
        QTabBar* bar = tabs->tabBar();
        if (tabs->currentIndex() != index) QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        if (!QTest::qWaitFor([&] { return tabs->currentIndex() == index; }, ms)) return false;
    }
    return QTest::qWaitFor([&] { return form->isVisible(); }, ms);
}

}  // namespace TestScreen
