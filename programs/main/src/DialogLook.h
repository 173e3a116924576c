// What the main program's own dialogs share: a tool window that stays on
// top, in the system's background colour and small font, in the middle of
// the screen.
#pragma once

#include <QDialog>

#include "FormLook.h"

namespace MainProgram {

using FormLook::CentreOnScreen;

// Gives dialog its caption, frame, colour, font and fixed client size.
inline void SetDialogLook(QDialog* dialog, const char* caption, int width, int height) {
    dialog->setWindowTitle(QString::fromLatin1(caption));
    dialog->setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    dialog->setFixedSize(width, height);
    FormLook::SetBackground(dialog, FormLook::kFormColour);
    FormLook::SetFormFont(dialog);
}

}  // namespace MainProgram
