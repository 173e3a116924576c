/*
 * Builds the about box once and reuses it. ShowAbout keeps the form in a guarded pointer that
 * turns null if the form is destroyed with its owner, so the next call makes a new one. Showing it
 * runs showEvent, whose FormShow completes the text the constructor wrote.
 */
#include "AboutForm.h"

#include "FormLook.h"
#include "FramePictures.h"
#include "SplashForm.h"
#include "kit/ObjectNames.h"

#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"

#include <QPointer>

namespace {

QPointer<TAbout>& TheAbout() {
    static QPointer<TAbout> about;
    return about;
}

// Sets Base as well as Window because a text edit paints its background with Base and a plain
// widget with Window.
void Fill(QWidget* widget, QColor colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace

TAbout::TAbout(QWidget* owner) : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("About");
    setWindowTitle("About");
    setFixedSize(450, 351);
    Fill(this, Qt::black);
    Panel1 = Kit::MakeNamed<QWidget>("Panel1", this);
    // Leaves one pixel of the black form on each side: 1 + 448 + 1 = 450 across, 1 + 349 + 1 = 351
    // down.
    Panel1->setGeometry(1, 1, 448, 349);
    Fill(Panel1, Frame::FromBgr(0xF0F0F0));
    Image1 = Kit::MakeNamed<QLabel>("Image1", Panel1);
    Image1->setGeometry(0, 0, 448, 252);
    Image1->setPixmap(Frame::ProductPicture(QSize(448, 252)));
    Panel2 = Kit::MakeNamed<QWidget>("Panel2", Panel1);
    Panel2->setGeometry(0, 190, 448, 157);
    Fill(Panel2, Frame::FromBgr(0xE9F2F3));
    version = Kit::MakeNamed<QPlainTextEdit>("version", Panel2);
    version->setGeometry(8, 8, 425, 41);
    version->setFrameShape(QFrame::NoFrame);
    version->setReadOnly(true);
    version->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font = version->font();
    font.setPixelSize(9);
    version->setFont(font);
    Fill(version, Frame::FromBgr(0xE9F2F3));
    version->setPlainText(QString("Cairnstow 2.0 TYPE Version (VERSION)\n") + Frame::kLegalNotice);
    CWKBtn1 = Kit::MakeNamed<QPushButton>("CWKBtn1", "OK", Panel2);
    CWKBtn1->setGeometry(360, 128, 76, 25);
    connect(CWKBtn1, &QPushButton::clicked, this, [this] { close(); });
}

// The match is case-sensitive, so the word "Version" stays. The first showing uses the
// placeholders up, so a version registered later does not appear.
void TAbout::FormShow() {
    const Core::MString registered = Core::GetObjectRegistry()->GetString(Core::RegistryNames::kProductVersion);
    QString text = version->toPlainText();
    text.replace("VERSION", QString::fromUtf8(registered.view().data(), static_cast<qsizetype>(registered.Length())));
    text.replace("TYPE", Frame::kDesignation);
    version->setPlainText(text);
}

void TAbout::showEvent(QShowEvent* event) {
    FormShow();
    QWidget::showEvent(event);
}

TAbout* About() { return TheAbout().data(); }

TAbout* ShowAbout(QWidget* owner) {
    QPointer<TAbout>& about = TheAbout();
    if (about.isNull()) {
        // The owner counts only here; while the form lives, later calls ignore theirs.
        about = new TAbout(owner);
        FormLook::CentreOnScreen(about);
    }
    about->show();
    about->raise();
    return about;
}
