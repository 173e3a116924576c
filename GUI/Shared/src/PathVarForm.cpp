/*
 * Shows a modal list of path variables and hands the pick back as text. The constructor fills the
 * list from an expanded environment text, and SelectPathVar prepares the one shared dialog, runs
 * it on the main thread and copies out chosenVar. Only okClick fills that field, so it has to be
 * emptied before each run.
 */
#include "PathVarForm.h"
#include "Uitools.h"

#include "FormLook.h"
#include "IO/MPathString.h"
#include "Object/Exception.h"
#include "QtText.h"
#include "kit/ObjectNames.h"
#include "kit/RunOnMainThread.h"

#include <QPointer>
#include <QStyle>

using Kit::MakeNamed;

namespace {

constexpr int kNoDisplayPick = 44150926;

// A QPointer turns null when its dialog is destroyed, so SelectPathVar then builds a new one
// instead of using a dangling pointer.
QPointer<TPathVar> PathVar;

}  // namespace

TPathVar::TPathVar() {
    setObjectName("PathVar");
    setWindowTitle("Insert Path Variable");
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setFixedSize(262, 219);
    FormLook::SetBackground(this, FormLook::kFormColour);
    FormLook::SetFormFont(this);

    list = MakeNamed<QListWidget>("list", this);
    list->setGeometry(56, 56, 194, 116);
    Image1 = MakeNamed<QLabel>("Image1", this);
    Image1->setGeometry(8, 8, 32, 32);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));
    HTMLCredit1 = MakeNamed<Kit::RichLabel>("HTMLCredit1", this);
    HTMLCredit1->setGeometry(56, 8, 194, 33);
    HTMLCredit1->setText("Please select a variable from the list below to insert into the path.");
    Bevel1 = MakeNamed<QFrame>("Bevel1", this);
    Bevel1->setGeometry(56, 48, 194, 2);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    cancel = MakeNamed<QPushButton>("cancel", "Cancel", this);
    cancel->setGeometry(88, 181, 81, 25);
    ok = MakeNamed<QPushButton>("ok", "OK", this);
    ok->setGeometry(181, 181, 65, 25);
    connect(ok, &QPushButton::clicked, this, &TPathVar::okClick);
    connect(cancel, &QPushButton::clicked, this, &TPathVar::cancelClick);

    // The variable list is read once per process.
    const Core::MPathString expanded = Core::MPathString("%CW_VAR_LIST%").EvalEnv();
    // Kept as a member because okClick looks the picked name up in it again.
    varList_ = Kit::ParseNameValueText(expanded.view());
    for (const Kit::NameValue& entry : varList_) list->addItem(QString::fromStdString(entry.name));
    // With a row selected from the start, OK works at once; with an empty list OK does nothing and
    // only cancelling or closing ends the dialog.
    if (list->count() > 0) list->setCurrentRow(0);
}

void TPathVar::okClick() {
    const QListWidgetItem* item = list->currentItem();
    // An item can be current without being selected, for instance after a Ctrl+click on it; the
    // dialog then stays open.
    if (item == nullptr || !item->isSelected()) return;
    const std::string value = Kit::ValueOf(varList_, item->text().toStdString());
    // The list shows names, but the answer is built from what ValueOf finds for the name: a value
    // of X gives %X%.
    chosenVar = Core::MString("%") + Core::MString(std::string_view(value)) + "%";
    accept();
}

void TPathVar::cancelClick() { reject(); }

namespace UiCommon {

Core::MString SelectPathVar(const Core::MString& caption, int left, int top, int /*width*/) {
    // The lambda writes to this local by reference, so the call below must not return before the
    // lambda has run.
    Core::MString chosen;
    Kit::RunOnMainThread(
        [&] {
            if (PathVar == nullptr) PathVar = new TPathVar;
            PathVar->setWindowTitle(ToQt(caption));
            PathVar->move(left, top);
            // The dialog is reused, so without this a cancelled run would answer with the pick of
            // an earlier one.
            PathVar->chosenVar = Core::MString("");
            if (!Kit::HasDisplay()) {
                Core::LogError(kNoDisplayPick, "No display to pick a path variable: the answer is empty");
                return;
            }
            PathVar->exec();
            chosen = PathVar->chosenVar;
        },
        true);
    return chosen;
}

TPathVar* PathVarDialog() { return PathVar; }

}  // namespace UiCommon
