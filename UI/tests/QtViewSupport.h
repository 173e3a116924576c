// Helpers for the tests of the Qt views.
#pragma once

#include <QApplication>
#include <QString>
#include <QTreeWidget>

#include <string>

namespace ViewTest {

// The items of a tree control as "text(child,child(...))", top-level items
// joined by ",".
inline std::string ShapeOf(QTreeWidgetItem* item) {
    std::string text = item->text(0).toStdString();
    if (item->childCount() == 0) return text;
    text += "(";
    for (int i = 0; i < item->childCount(); ++i) {
        if (i > 0) text += ",";
        text += ShapeOf(item->child(i));
    }
    return text + ")";
}

inline std::string Shape(QTreeWidget& control) {
    std::string text;
    for (int i = 0; i < control.topLevelItemCount(); ++i) {
        if (i > 0) text += ",";
        text += ShapeOf(control.topLevelItem(i));
    }
    return text;
}

// Shows a control on the offscreen screen and lets it lay out.
inline void ShowAndSettle(QWidget& widget) {
    widget.resize(400, 300);
    widget.show();
    QApplication::processEvents();
}

}  // namespace ViewTest
