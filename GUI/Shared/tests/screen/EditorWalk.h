// What a test's plug-in needs to walk the staged editor from inside cwmain as
// a person does: the main window once it shows, the side bar's tasks, the
// rows of a list, the name edit a list opens, typing into a field. Header
// only, with nothing but Qt, as DockedPages.h: the plug-in links no test
// library.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <string>

namespace TestScreen {

// The value of the environment variable name, "" when it is not set.
inline std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The editor's main window once it shows (the top-level window that holds
// the jobs page); null before.
inline QWidget* ShownMainWindow() {
    QWidget* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->findChild<QWidget*>("Jobs") != nullptr) window = top;
    return window;
}

// Runs walk from the main loop delayMs after the main window first shows.
// The editor is still being built while its plug-ins load, and it pumps
// events on the way (the splash): a walk never starts from inside the
// building. Call it from the plug-in's entry, with the application running.
inline void WalkOnceTheMainWindowShows(int delayMs, std::function<void()> walk) {
    auto* look = new QTimer(qApp);
    QObject::connect(look, &QTimer::timeout, qApp, [look, delayMs, walk = std::move(walk)] {
        if (ShownMainWindow() == nullptr) return;
        look->stop();
        look->deleteLater();
        QTimer::singleShot(delayMs, qApp, walk);
    });
    look->start(200);
}

// The side bar's task of that caption on screen in window; null without one.
inline QLabel* SideBarTask(const QWidget* window, const QString& caption) {
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->text() == caption && label->isVisible() && label->objectName().contains('_')) return label;
    return nullptr;
}

// The top-level row of list named name in its first column; null without one.
inline QTreeWidgetItem* ListRow(const QTreeWidget* list, const QString& name) {
    return list->findItems(name, Qt::MatchExactly, 0).value(0);
}

// The names of list's top-level rows, each followed by "|", for a failure's text.
inline std::string ListRows(const QTreeWidget* list) {
    std::string rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) rows += list->topLevelItem(i)->text(0).toStdString() + "|";
    return rows;
}

// The name edit list has opened on a row, once it has the focus; null before.
inline QLineEdit* OpenNameEdit(const QTreeWidget* list) {
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return editor != nullptr && list->isAncestorOf(editor) ? editor : nullptr;
}

// Types text over what field holds, as a person does after a click into it
// in window, and presses Return when enter is set.
inline void TypeInto(QWidget* window, QLineEdit* field, const QString& text, bool enter) {
    window->activateWindow();
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClicks(field, text);
    if (enter) QTest::keyClick(field, Qt::Key_Return);
}

}  // namespace TestScreen
