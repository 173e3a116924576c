/*
 * Builds one fixed-width dialog that serves as either an information or a question. SetMessage
 * picks the mode, and asks_ then steers the keys and the window's close. An information only
 * hides, so the same box can be filled and shown again. A question ends through done with kYes or
 * kNo, which becomes the result of a modal run.
 */
#include "CWMessageBox.h"

#include "FormLook.h"
#include "kit/ObjectNames.h"

#include <QKeyEvent>
#include <QStyle>

#include <algorithm>

using Kit::MakeNamed;

namespace {

QPushButton* Button(const char* name, const char* caption, QWidget* parent, QRect place) {
    auto* button = MakeNamed<QPushButton>(name, QString::fromLatin1(caption), parent);
    button->setGeometry(place);
    button->setAutoDefault(false);  // Enter is the box's key, not a focused button's
    return button;
}

}  // namespace

TCWMessage::TCWMessage() {
    setObjectName("CWMessage");
    setWindowTitle(FormLook::kCaption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setFixedSize(329, 144);
    FormLook::SetBackground(this, FormLook::kFormColour);
    FormLook::SetFormFont(this);

    Image1 = MakeNamed<QLabel>("Image1", this);
    Image1->setGeometry(8, 8, 32, 32);
    msg = MakeNamed<Kit::RichLabel>("msg", this);
    msg->setGeometry(56, 8, 266, 89);
    ok = Button("ok", "OK", this, QRect(133, 110, 65, 25));
    opt = MakeNamed<QWidget>("opt", this);
    opt->setGeometry(80, 106, 177, 33);
    opt->hide();
    yes = Button("yes", "OK", opt, QRect(8, 4, 65, 25));
    no = Button("no", "Cancel", opt, QRect(80, 4, 78, 25));

    connect(ok, &QPushButton::clicked, this, &TCWMessage::okClick);
    connect(yes, &QPushButton::clicked, this, &TCWMessage::yesClick);
    connect(no, &QPushButton::clicked, this, &TCWMessage::noClick);
}

void TCWMessage::SetMessage(const QString& text, bool asks) {
    asks_ = asks;
    msg->setText(text);
    // Needs the new text in msg already, since the height is measured from it.
    FitToText();
    opt->setVisible(asks);
    ok->setVisible(!asks);
    const QStyle::StandardPixmap icon = asks ? QStyle::SP_MessageBoxQuestion : QStyle::SP_MessageBoxInformation;
    Image1->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
}

// The buttons stand 13 pixels below the text as they stand below the design's
// 89-pixel text; a short text leaves no empty band above them, a long one is
// shown whole.
void TCWMessage::FitToText() {
    // The icon's 32 pixels are the least height: one line of text puts the buttons at 8 + 32 + 13
    // = 53 and makes the window 53 + 25 + 9 = 87 high.
    const int textHeight = std::max(Image1->height(), msg->heightForWidth(msg->width()));
    msg->resize(msg->width(), textHeight);
    const int buttons = msg->y() + textHeight + 13;
    ok->move(ok->x(), buttons);
    // The buttons inside opt sit 4 pixels down, so this lines them up with ok.
    opt->move(opt->x(), buttons - 4);
    setFixedSize(width(), buttons + ok->height() + 9);
}

void TCWMessage::okClick() { hide(); }
void TCWMessage::yesClick() { done(kYes); }
void TCWMessage::noClick() { done(kNo); }

// Keys are not passed on to QDialog, so Escape leaves an information open.
void TCWMessage::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter)
        asks_ ? yesClick() : okClick();
    else if (event->key() == Qt::Key_Escape && asks_)
        noClick();
}

// Without this override, closing a question would give QDialog's 0 instead of kNo.
void TCWMessage::reject() {
    if (asks_)
        noClick();
    else
        hide();
}
