/*
 * Filters error messages by a setting and shows those that pass in one reused modal dialog.
 * ShowError is the centre: it checks the setting, moves to the main thread if needed, turns away
 * errors that arrive while the dialog is open, and then waits for an answer. The buttons end that
 * wait or, for the report, leave the dialog open. ShowCaughtFailure feeds it from catch handlers.
 */
#include "ErrorDialog.h"

#include "DialogLook.h"
#include "ErrorReport.h"
#include "MainFailure.h"
#include "MainServices.h"
#include "OptionStore.h"

#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "String/MString.h"
#include "kit/ObjectNames.h"
#include "kit/RunOnMainThread.h"

#include <QCoreApplication>
#include <QStyle>

namespace MainProgram {

namespace {

constexpr int kErrorDialogCode = 64120837;
constexpr char kKnownHarmless[] = "41917551,47890663,Null reference, The window does not have scroll bars.";
constexpr char kIntroduction[] =
    "Cairnstow has encountered an unexptected problem. To ignore the error and continue using Cairnstow, click "
    "Continue. For more information, see error message below.";

TError* Error = nullptr;  // lives until the process ends

QPushButton* Button(const char* name, const char* caption, QWidget* parent, QRect place) {
    auto* button = Kit::MakeNamed<QPushButton>(name, QString::fromLatin1(caption), parent);
    button->setGeometry(place);
    // Push buttons in a QDialog are auto-default, so without this the Enter key could press one of
    // them unasked.
    button->setAutoDefault(false);
    return button;
}

QFrame* Rule(const char* name, QWidget* parent, int top) {
    auto* rule = Kit::MakeNamed<QFrame>(name, parent);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(8, top, 408, 2);
    return rule;
}

}  // namespace

TError::TError() {
    setObjectName("Error");
    SetDialogLook(this, "Cairnstow Error", 425, 254);
    msg = Kit::MakeNamed<QPlainTextEdit>("msg", this);
    msg->setGeometry(8, 80, 409, 121);
    msg->setReadOnly(true);
    msg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Image1 = Kit::MakeNamed<QLabel>("Image1", this);
    Image1->setGeometry(8, 8, 32, 32);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    HTMLCredit1 = Kit::MakeNamed<Kit::RichLabel>("HTMLCredit1", this);
    HTMLCredit1->setGeometry(56, 8, 360, 57);
    HTMLCredit1->setText(QString::fromLatin1(kIntroduction));
    Bevel1 = Rule("Bevel1", this, 72);
    Bevel2 = Rule("Bevel2", this, 208);
    ignore_continue = Button("ignore_continue", "Ignore and Continue", this, QRect(8, 220, 145, 25));
    exit_cw = Button("exit_cw", "Exit Cairnstow", this, QRect(160, 220, 121, 25));
    report = Button("report", "Generate Report", this, QRect(288, 220, 129, 25));
    connect(ignore_continue, &QPushButton::clicked, this, &TError::ignore_continueClick);
    connect(exit_cw, &QPushButton::clicked, this, &TError::exit_cwClick);
    connect(report, &QPushButton::clicked, this, &TError::reportClick);
}

void TError::ignore_continueClick() { done(0); }

void TError::exit_cwClick() {
    // done(0) lets exec() return in ShowError; the application's loop ends only after control has
    // come back to it.
    done(0);
    QCoreApplication::exit(0);
}

void TError::reportClick() {
    // WriteErrorReport raises when the file cannot be written. The guard keeps that from leaving
    // the slot, and no viewer is started then.
    Core::GuardedNoThrow(kErrorDialogCode, [this] {
        OpenErrorReport(WriteErrorReport(LogFolder(), msg->toPlainText().toStdString()));
    });
}

bool ErrorMayBeShown(std::string_view setting, std::string_view message) {
    // A setting that is no number counts as 0 and so shows nothing, while "1" lets the message go
    // on to the text check.
    if (Core::MString(setting).ToIntDef(0) == 0) return false;
    return message.find(kKnownHarmless) == std::string_view::npos;
}

bool ShouldShowError(const std::string& message) {
    // A static local is initialised once even when several threads arrive together, which matters
    // because ShowError gets here before it changes threads. The text is copied into a
    // std::string, so it does not depend on the temporary behind view().
    static const std::string setting(Core::GetObjectRegistry()
                                         ->GetString(Core::MString(Core::ConfigKeys::kConfigPrefix) +
                                                     Core::MString(Core::ConfigKeys::kShowDebugErrors))
                                         .view());
    return ErrorMayBeShown(setting, message);
}

void ShowError(const std::string& message) {
    if (!ShouldShowError(message)) return;
    // An event handler of another thread's object fails on that thread.
    if (!Kit::OnMainThread()) {
        // The message is captured by value because this call returns before the main thread runs
        // the lambda. ShowError then starts again there and repeats its checks.
        Kit::RunOnMainThread([message] { ShowError(message); }, false);
        return;
    }
    // exec() below runs its own event loop, so another handler can fail and come back here while
    // the first message is still being read. Going on would overwrite that message.
    if (Error != nullptr && Error->isVisible()) {
        Core::LogError(kErrorDialogCode, "Not shown while the error dialog is open: " + message);
        return;
    }
    ApplicationEvent(2, 360, "GENERAL", "", ("Cairnstow Error: " + message).c_str());
    if (Error == nullptr) Error = new TError;
    Error->msg->setPlainText(QString::fromStdString(message));
    CentreOnScreen(Error);
    if (Kit::HasDisplay()) {
        Error->exec();
        return;
    }
    // exec() would wait for a click that nobody can make, so the dialog is only shown and then
    // answered by calling the button's handler directly.
    Error->show();
    Core::LogError(kErrorDialogCode, "No display to show an error on: the answer is Ignore and Continue");
    Error->ignore_continueClick();
}

void ShowCaughtFailure() {
    // Logging comes first and outside the guard, so a failure while showing the dialog cannot lose
    // the original error.
    const std::string text = LogMainFailure();
    Core::GuardedNoThrow(kMainRoutineCode, [&] { ShowError(text); });
}

TError* ErrorForm() { return Error; }

}  // namespace MainProgram
