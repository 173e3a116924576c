// What the main program's own dialogs share: a tool window that stays on
// top, in the system's background colour and small font, in the middle of
// the screen.
#pragma once

#include <QColor>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

namespace MainProgram {

inline const QColor kDialogColour(243, 242, 233);

// Gives dialog its caption, frame, colour, font and fixed client size.
inline void SetDialogLook(QDialog* dialog, const char* caption, int width, int height) {
    dialog->setWindowTitle(QString::fromLatin1(caption));
    dialog->setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    dialog->setFixedSize(width, height);
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, kDialogColour);
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);
    QFont font = dialog->font();
    font.setPointSize(8);
    dialog->setFont(font);
}

// Puts window in the middle of its screen.
inline void CentreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

}  // namespace MainProgram
