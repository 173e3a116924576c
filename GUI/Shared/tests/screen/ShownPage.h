// A page form shown as the frame docks it, and the editor's message box on
// screen, for the tests of the page plug-ins.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QSize>
#include <QTabWidget>
#include <QWidget>

#include <memory>
#include <string>

namespace TestScreen {

// The text of the editor's message box on screen, "" without one.
inline std::string ShownMessage() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() != "CWMessage" || !window->isVisible()) continue;
        if (auto* text = window->findChild<QLabel*>("msg")) return text->text().toStdString();
    }
    return "";
}

// Closes every message box on screen.
inline void CloseMessages() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "CWMessage") window->hide();
}

// A page form docked as the frame docks it, in a tab of a shown window.
class ShownPage {
public:
    ShownPage(QWidget* form, const char* caption, QSize size) : tabs_(std::make_unique<QTabWidget>()) {
        tabs_->resize(size);
        tabs_->addTab(form, caption);
        tabs_->show();
    }
    QTabWidget* Tabs() const { return tabs_.get(); }

private:
    std::unique_ptr<QTabWidget> tabs_;
};

}  // namespace TestScreen
