/*
 * Builds the box from fixed pixel sizes: the form is painted black and Panel1 covers all but its
 * outermost pixel (252 - 2 = 250 wide, 49 - 2 = 47 high), so the black left showing is the frame.
 */
#include "CWProgressBox.h"

#include "FormLook.h"
#include "kit/ObjectNames.h"

#include <QStyle>

using Kit::MakeNamed;

TCWProgress::TCWProgress() {
    setObjectName("CWProgress");
    setWindowTitle(FormLook::kCaption);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(252, 49);
    FormLook::SetBackground(this, Qt::black);
    FormLook::SetFormFont(this);

    Panel1 = MakeNamed<QWidget>("Panel1", this);
    Panel1->setGeometry(1, 1, 250, 47);
    FormLook::SetBackground(Panel1, FormLook::kFormColour);
    Image1 = MakeNamed<QLabel>("Image1", Panel1);
    Image1->setGeometry(8, 8, 32, 32);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(32, 32));
    msg = MakeNamed<Kit::RichLabel>("msg", Panel1);
    msg->setGeometry(48, 16, 194, 25);
}
