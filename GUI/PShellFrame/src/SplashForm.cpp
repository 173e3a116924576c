/*
 * Builds the splash window from fixed pixel positions and keeps the pointer through which the rest
 * of the program finds it. The constructor lays out picture, status line and notice first, then
 * runs the start-up work in guarded steps: recolouring, publishing the product texts, filling foot
 * and writing the system log. SetSplash and Splash share one static pointer, so Splash answers
 * null until SetSplash has been called.
 */
#include "SplashForm.h"

#include "ColorTranslator.h"
#include "FormLook.h"
#include "FramePictures.h"
#include "SystemInfo.h"
#include "kit/ObjectNames.h"

#include "IO/MPathString.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"

#include <QPointer>

namespace {

// A QPointer turns null by itself when the widget is destroyed, for instance together with its
// owner, so Splash() cannot hand out a dangling pointer afterwards.
QPointer<TSplash>& TheSplash() {
    static QPointer<TSplash> splash;
    return splash;
}

// Sets two roles because plain widgets paint their background from Window, while a text edit such
// as foot paints its text area from Base.
void Fill(QWidget* widget, QColor colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QFont Verdana() {
    QFont font("Verdana");
    font.setPixelSize(9);
    return font;
}

std::string LogFolder() {
    const Core::MString setting = Core::GetObjectRegistry()->GetString(
        Core::MString(Core::ConfigKeys::kConfigPrefix) + Core::MString(Core::ConfigKeys::kLogDir));
    // Copied into an owning string here, because the view refers to a temporary that is gone after
    // this statement.
    return std::string(Core::MPathString(setting).EvalEnv().view());
}

}  // namespace

TSplash* Splash() { return TheSplash().data(); }
void SetSplash(TSplash* splash) { TheSplash() = splash; }

TSplash::TSplash(QWidget* owner) : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("Splash");
    setWindowTitle("Loading Cairnstow");
    setFixedSize(450, 314);
    FormLook::CentreOnScreen(this);
    Fill(this, Qt::black);
    FillPanel = Kit::MakeNamed<QWidget>("FillPanel", this);
    // One pixel in from each edge (450 - 2 = 448, 314 - 2 = 312), so the black form shows through
    // as a thin border.
    FillPanel->setGeometry(1, 1, 448, 312);
    Fill(FillPanel, Frame::FromBgr(0xF0F0F0));
    Image1 = Kit::MakeNamed<QLabel>("Image1", FillPanel);
    Image1->setGeometry(0, 0, 448, 251);
    Image1->setPixmap(Frame::ProductPicture(QSize(448, 251)));
    Panel2 = Kit::MakeNamed<QWidget>("Panel2", FillPanel);
    Panel2->setGeometry(0, 251, 449, 1);
    Fill(Panel2, Frame::FromBgr(0x84B0C6));
    status = Kit::MakeNamed<QLabel>("status", FillPanel);
    status->setGeometry(8, 258, 433, 13);
    status->setFont(Verdana());
    foot = Kit::MakeNamed<QPlainTextEdit>("foot", FillPanel);
    foot->setGeometry(8, 280, 433, 26);
    foot->setFrameShape(QFrame::NoFrame);
    foot->setReadOnly(true);
    foot->setFont(Verdana());
    foot->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Fill(foot, Frame::FromBgr(0xF0F0F0));

    // Comes after the layout because these steps work on finished widgets: foot must exist before
    // its text is set.
    Core::Guarded(70777402, [this] {
        Core::Guarded(27021190, [this] { UiCommon::TranslateColors(this); });
        Core::Guarded(59673936, [] {
            auto registry = Core::GetObjectRegistry();
            registry->SetString(Core::RegistryNames::kProductName, Frame::kProductName);
            registry->SetString(Core::RegistryNames::kProductVersion, Frame::kProductVersion);
        });
        Core::Guarded(98032967, [this] {
            // A single arg call with all three texts fills the places in one pass, so a "%1"
            // inside one of the values would not be replaced in turn.
            foot->setPlainText(QString("%1 (%2) %3\n").arg(Frame::kProductName, Frame::kProductVersion,
                                                            Frame::kLegalNotice));
        });
        // A log that cannot be written is logged; the editor starts all the same.
        Core::GuardedNoThrow(91087325, [] { Frame::WriteSystemLog(LogFolder(), Frame::kProductVersion); });
    });
}
