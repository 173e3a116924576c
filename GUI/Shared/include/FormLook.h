// What the editor's small forms share: their background colour, their caption
// and their place in the middle of the screen.
#pragma once

#include "Program/Product.h"

#include <QColor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace FormLook {

inline const QColor kFormColour(243, 242, 233);
inline constexpr const char* kCaption = Core::Product::kName;

// Paints widget's background in colour.
inline void SetBackground(QWidget* widget, QColor colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The forms' small 8-point font, for which their fixed places are made.
inline void SetFormFont(QWidget* form) {
    QFont font = form->font();
    font.setPointSize(8);
    form->setFont(font);
}

// Puts window in the middle of its screen.
inline void CentreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

}  // namespace FormLook
