/*
 * Asks for a password on the main thread on behalf of any thread and keeps the answer in one
 * process-wide state. GetValue answers from that state or goes through Prompt, which on a worker
 * queues PromptOnMainThread and sleeps on a condition variable. SetValue changes the state
 * directly, and its "resume" key wakes the sleepers and closes the open dialogs. One mutex guards
 * the password, the flag and each pending answer; it is not recursive, so it must not be held
 * while a prompt runs.
 */
#include "PwdDlgForm.h"

#include "FormLook.h"
#include "Object/Exception.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "QtText.h"
#include "kit/ObjectNames.h"
#include "kit/RunOnMainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QStyle>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

using Kit::MakeNamed;

namespace {

constexpr int kNoDisplayPrompt = 73628105;
constexpr int kRestorePwdGet = 28461937;

// The password and the prompts under way, shared by every thread.
struct Held {
    std::mutex lock;
    std::condition_variable answered;
    Core::MString password;
    // Once true it stays true, so no later prompt can open a dialog.
    bool resumed = false;
    std::set<TPwdDlg*> open;  // dialogs shown now (main thread only)
};

Held& State() {
    static auto* held = new Held;  // never destroyed: a late worker may still ask
    return *held;
}

// One prompt on the main thread: the typed text, or "" once the process ends.
Core::MString PromptOnMainThread() {
    Held& held = State();
    {
        std::lock_guard guard(held.lock);
        if (held.resumed) return Core::MString("");
    }
    if (!Kit::HasDisplay()) {
        Core::LogError(kNoDisplayPrompt, "No display to ask for a password: the answer is empty");
        return Core::MString("");
    }
    TPwdDlg dialog;
    // Registered before exec, whose event loop may run the closing lambda of SetValue.
    held.open.insert(&dialog);
    FormLook::CentreOnScreen(&dialog);
    dialog.exec();
    held.open.erase(&dialog);
    std::lock_guard guard(held.lock);
    // The result code of exec is not read: OK leaves the text in the field, Cancel has cleared it,
    // and after "resume" the flag discards whatever was typed.
    return held.resumed ? Core::MString("") : FromQt(dialog.pwd->text());
}

// The prompt for a caller on any thread. A worker waits until the main thread
// has answered or the process ends, whichever comes first.
Core::MString Prompt() {
    if (Kit::OnMainThread()) return PromptOnMainThread();
    Held& held = State();
    struct Answer {
        bool done = false;
        Core::MString text;
    };
    // Shared ownership, because a worker woken by "resume" may return while the queued lambda has
    // yet to run and write its answer.
    auto answer = std::make_shared<Answer>();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [answer] {
            Core::MString text = PromptOnMainThread();
            // Taken only after the prompt has returned, since PromptOnMainThread locks the same
            // mutex itself.
            std::lock_guard guard(State().lock);
            answer->text = text;
            answer->done = true;
            // Several workers can wait on this one condition variable, so all are woken and each
            // checks its own answer.
            State().answered.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock guard(held.lock);
    // The predicate is tested under the lock before sleeping, so an answer that arrived earlier is
    // not missed and a spurious wake-up goes back to waiting.
    held.answered.wait(guard, [&] { return answer->done || held.resumed; });
    return answer->done && !held.resumed ? answer->text : Core::MString("");
}

// Files the one object under both names once the registry is made; loading
// the library never makes the registry.
struct Registration {
    int hook;
    Registration() {
        hook = Core::WhenObjectRegistryMade([](const Core::MReference<Core::IObjectRegistry>& registry) {
            // One object can serve both names because RestorePwd has no fields; the password lives
            // in State().
            Core::MReference<Core::IObject> object(new RestorePwd);
            registry->Set(Core::RegistryNames::kRestorePwd, object);
            registry->Set(Core::RegistryNames::kRestorePwd2, object);
        });
    }
    ~Registration() { Core::RemoveRegistryHook(hook); }
} registration;

}  // namespace

TPwdDlg::TPwdDlg() {
    setObjectName("PwdDlg");
    setWindowTitle("Password Required");
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    setFixedSize(285, 147);
    FormLook::SetBackground(this, FormLook::kFormColour);
    FormLook::SetFormFont(this);

    pwd = MakeNamed<QLineEdit>("pwd", this);
    pwd->setGeometry(120, 74, 153, 21);
    pwd->setEchoMode(QLineEdit::Password);
    Label1 = MakeNamed<QLabel>("Label1", "Password:", this);
    Label1->setGeometry(56, 76, 62, 13);  // wide enough for "Password:" in this font
    Bevel1 = MakeNamed<QFrame>("Bevel1", this);
    Bevel1->setGeometry(56, 56, 217, 2);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    HTMLCredit1 = MakeNamed<Kit::RichLabel>("HTMLCredit1", this);
    HTMLCredit1->setGeometry(56, 8, 217, 41);
    HTMLCredit1->setText("This Backup is Encrypted or Password Protected. Please enter the Password specified in the "
                         "Backup Job.");
    Image2 = MakeNamed<QLabel>("Image2", this);
    Image2->setGeometry(8, 8, 33, 33);
    Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    cancel = MakeNamed<QPushButton>("cancel", "Cancel", this);
    cancel->setGeometry(120, 109, 81, 25);
    // Enter in the field also reaches the dialog, which would click an auto-default button; Cancel
    // could then clear the text that okClick had just accepted.
    cancel->setAutoDefault(false);
    ok = MakeNamed<QPushButton>("ok", "OK", this);
    ok->setGeometry(208, 109, 65, 25);
    ok->setAutoDefault(false);

    connect(ok, &QPushButton::clicked, this, &TPwdDlg::okClick);
    connect(cancel, &QPushButton::clicked, this, &TPwdDlg::cancelClick);
    // Enter in the field accepts what was typed.
    connect(pwd, &QLineEdit::returnPressed, this, &TPwdDlg::okClick);
    pwd->setFocus();
}

void TPwdDlg::okClick() { done(1); }

// Clearing the field is what makes the answer empty. The code 2 alone would not, and reject() is
// overridden to accept.
void TPwdDlg::cancelClick() {
    pwd->clear();
    done(2);
}

Core::MString RestorePwd::GetValue(const Core::MString& key) {
    return Core::Guarded(kRestorePwdGet, [&] {
        Held& held = State();
        {
            std::lock_guard guard(held.lock);
            if (key == Core::MString("old")) return held.password;
            if (held.password.Length() > 0 && !(key == Core::MString("new"))) return held.password;
        }
        // Called with the lock released, so that other threads can still read, set or resume while
        // the user types.
        const Core::MString typed = Prompt();
        std::lock_guard guard(held.lock);
        // An empty answer is stored too: cancelling a "new" request drops the password held
        // before, and the next key other than "old" asks again.
        held.password = typed;
        return held.password;
    });
}

void RestorePwd::SetValue(const Core::MString& key, const Core::MString& value) {
    Held& held = State();
    if (key == Core::MString("resume")) {
        {
            std::lock_guard guard(held.lock);
            // Set before the dialogs are closed, because PromptOnMainThread reads it as soon as
            // exec returns.
            held.resumed = true;
            held.answered.notify_all();
        }
        // Close the prompts on screen; their callers then answer "".
        Kit::RunOnMainThread(
            [] {
                // done() only ends each exec loop; the erase from the set follows after exec
                // returns, so the set does not change during this loop.
                for (TPwdDlg* dialog : State().open) dialog->done(2);
            },
            false);
        return;
    }
    // Any key other than the two below is ignored.
    std::lock_guard guard(held.lock);
    if (key == Core::MString("password"))
        held.password = value;
    else if (key == Core::MString("reset"))
        held.password = Core::MString("");
}
