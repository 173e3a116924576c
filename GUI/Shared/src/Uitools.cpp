/*
 * Shows message boxes, questions, a wait box and a folder dialog for callers on whatever thread
 * they run. The public calls convert their text to Qt strings first and then hand a lambda to
 * Kit::RunOnMainThread, where the widgets are made, shown and deleted. Those lambdas capture
 * locals of the caller by reference, so they have to finish before the call returns. The remaining
 * functions post a page request to the object registry, test whether a form is on view in its
 * tabs, and keep a visibility flag.
 */
#include "Uitools.h"

#include "CWMessageBox.h"
#include "CWProgressBox.h"
#include "FormLook.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "Platform/System.h"
#include "QtText.h"
#include "kit/RunOnMainThread.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QPointer>
#include <QTabWidget>

#include <atomic>

namespace UiCommon {

namespace {

constexpr int kNoDisplayAnswer = 52164093;

std::atomic<int> appVisible{0};
// The current message box (the last one shown), and the wait box while shown.
QPointer<TCWMessage> CWMessage;
// A QPointer turns null when its widget is destroyed, so after a delete the null tests below see
// that there is no box.
QPointer<TCWProgress> CWProgress;

// The box for text, on the main thread, titled caption unless that is empty.
// A question waits for its answer; a box that still waits is never destroyed
// here, its own call does that once it has the answer and a newer box took
// its place.
int ShowBox(const QString& text, bool asks, const QString& caption) {
    if (asks && !Kit::HasDisplay()) {
        Core::LogError(kNoDisplayAnswer, "No display to ask a question: the answer is Cancel");
        return TCWMessage::kNo;
    }
    if (CWMessage != nullptr && !CWMessage->isModal()) delete CWMessage.data();
    auto* box = new TCWMessage;
    CWMessage = box;
    box->SetMessage(text, asks);
    if (!caption.isEmpty()) box->setWindowTitle(caption);
    if (!asks) {
        if (!Kit::HasDisplay()) Core::LogError(kNoDisplayAnswer, "No display to show a message: the answer is OK");
        box->show();
        FormLook::CentreOnScreen(box);
        return 1;
    }
    box->setModal(true);
    FormLook::CentreOnScreen(box);
    const int answer = box->exec();
    // Clearing the modal flag marks the box as answered. It stays in CWMessage, and the next
    // ShowBox may then delete it.
    box->setModal(false);
    if (CWMessage != box) delete box;
    return answer;
}

int AskOnMainThread(const Core::MString& text, bool asks, const Core::MString& caption = Core::MString()) {
    // These starting values are the answer unless the lambda replaces them: a refusal for a
    // question, 1 for a plain message.
    int answer = asks ? TCWMessage::kNo : 1;
    const QString shown = ToQt(text);
    const QString title = ToQt(caption);
    Kit::RunOnMainThread([&] { answer = ShowBox(shown, asks, title); }, true);
    return answer;
}

}  // namespace

void GotoPage(const Core::MString& pagePath) {
    // The tick count in front makes a repeated request for the same page a different string,
    // unless both fall in the same tick.
    const Core::MString request = Core::MString(static_cast<unsigned long>(Core::Platform::TickCount())) +
                                  Core::RegistryNames::kGotoPageSeparator + pagePath;
    Core::IObjectRegistry::GetInstance()->SetString(Core::RegistryNames::kGotoPage, request);
}

// Climbs from the form to the top and checks every tab widget on the way, since tabs can be nested
// and one hidden outer page hides the form. A form outside tab widgets gives false even in a
// visible window.
bool PageIsVisible(const QWidget* form) {
    if (form == nullptr || !form->window()->isVisible()) return false;
    bool inTabs = false;
    for (const QWidget* above = form->parentWidget(); above != nullptr; above = above->parentWidget()) {
        const auto* tabs = qobject_cast<const QTabWidget*>(above);
        if (tabs == nullptr) continue;
        inTabs = true;
        const QWidget* shown = tabs->currentWidget();
        if (shown == nullptr || (shown != form && !shown->isAncestorOf(form))) return false;
    }
    return inTabs;
}

bool Confirm(const Core::MString& question, const Core::MString& caption) {
    return AskOnMainThread(question, true, caption) > 0;
}

// A question mark anywhere in the text turns the message into a question. "Delete the job?" waits
// for an answer, while "Job deleted" shows its box and returns 1 at once.
int cwShowMessage(const Core::MString& text) { return AskOnMainThread(text, text.Pos('?') > 0); }

void cwShowProgress(const Core::MString& text) {
    const QString shown = ToQt(text);
    Kit::RunOnMainThread(
        [&] {
            if (CWProgress == nullptr) CWProgress = new TCWProgress;
            CWProgress->msg->setText(shown);
            CWProgress->show();
            FormLook::CentreOnScreen(CWProgress);
            // Lets the box be drawn now, as the caller may go on to keep the main thread busy.
            // Other pending events are handled here too.
            QCoreApplication::processEvents();
        },
        true);
}

void cwHideProgress() {
    Kit::RunOnMainThread(
        [] {
            if (CWProgress == nullptr) return;
            delete CWProgress.data();
            QCoreApplication::processEvents();
        },
        true);
}

void cwSetProgress(int /*percent*/) {}

// The result is empty when there is no display or the user cancels the dialog.
Core::MString BrowseForFolder(const Core::MString& title) {
    Core::MString chosen;
    const QString caption = ToQt(title);
    Kit::RunOnMainThread(
        [&] {
            if (!Kit::HasDisplay()) return;
            chosen = FromQt(QFileDialog::getExistingDirectory(nullptr, caption, "/", QFileDialog::ShowDirsOnly));
        },
        true);
    return chosen;
}

void SetAppVisible() { appVisible = 1; }

int GetAppVisible() { return appVisible; }

}  // namespace UiCommon
