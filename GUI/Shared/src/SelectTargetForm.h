// The folder browser's dialog and its state (see SelectTarget.h for what the
// browser offers). The dialog builds its tree on the first tick of its
// update timer, not in its constructor, and hands the nodes' queued view
// changes to the tree on every tick, hidden or not. All of it runs on the
// main thread.
#pragma once

#include "IView.h"
#include "IViewHandler.h"
#include "Object/IObject.h"
#include "String/MString.h"
#include "UIFileSession.h"
#include "kit/ImageList.h"
#include "kit/RichLabel.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

class TSelectTarget;

// What one dialog keeps between its uses.
class MSelectTargetForm : public Core::IObject {
public:
    // Raises "form null" without a form.
    explicit MSelectTargetForm(TSelectTarget* dialog);

    Core::MString selected_path;  // the answer of the last "OK" or "Create Folder"; "" after "Cancel"
    Core::MString start_path;     // where to open; emptied once used
    bool needs_setup = true;      // until the first tick has built the tree
    Core::MReference<IViewHandler> view_handler;
    ViewRef view;
    UIFileSessionRef file_session;
    TSelectTarget* form;  // not owned
};

class TSelectTarget : public QDialog {
public:
    // A dialog over the tree file treeFile of the program folder, its
    // "Create Folder" button shown for exactly "targets.xml". Raises "Null
    // reference" when "shared/file_icons" holds no icon source.
    explicit TSelectTarget(const Core::MString& treeFile);
    ~TSelectTarget() override;

    MSelectTargetForm& State() { return *state_; }

    QTreeWidget* tview;
    QFrame* Bevel1;
    Kit::RichLabel* help_text;
    QLabel* Image4;
    QWidget* Panel1;
    QPushButton* create;
    QPushButton* cancel;
    QPushButton* ok;
    QTimer* update;
    QTimer* jumpto;
    Kit::ImageList file_icons;

    void updateTimer();
    void jumptoTimer();
    void okClick();
    void cancelClick();
    void createClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTree();
    // Selects the node of path (a native path or a URL): the location whose
    // URL begins the path, then the folders below it, each listed in turn.
    void JumpToPath(const Core::MString& path);
    // The first selected file node, or nothing (a group or no selection).
    NodeRef SelectedFolder();

    const Core::MString treeFile_;
    Core::MReference<MSelectTargetForm> state_;
};
