// Helpers of the folder browser's tests: an icon source that hands the
// dialog folder and file pictures, a folder of the test's own, and running
// a step on the dialog once it is up.
#pragma once

#include "FileIcons.h"
#include "ObjectRegistry/IObjectRegistry.h"
#include "ObjectRegistry/RegistryNames.h"
#include "SelectTargetForm.h"
#include "TempFolder.h"
#include "kit/ImageList.h"

#include <QApplication>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <functional>

namespace SelectTargetTest {

// Thirty pictures: the file picture first, folders after it.
class FakeIcons : public IFileIcons {
public:
    int AddIcon(const QImage& /*icon*/) override { return 0; }
    void AddImageList(Kit::ImageList* list) override {
        const QStyle* style = QApplication::style();
        list->Add(style->standardIcon(QStyle::SP_FileIcon).pixmap(16, 16).toImage());
        for (int i = 1; i < 30; ++i) list->Add(style->standardIcon(QStyle::SP_DirIcon).pixmap(16, 16).toImage());
        ++lists;
    }
    int lists = 0;
};

// Registers an icon source under "shared/file_icons" once per process.
inline void RegisterIcons() {
    static const bool done = [] {
        Core::GetObjectRegistry()->Set(Core::RegistryNames::kSharedFileIcons,
                                       Core::MReference<Core::IObject>(Core::MReference<IFileIcons>(new FakeIcons)));
        return true;
    }();
    (void)done;
}

// The modal dialog on screen, or null.
inline TSelectTarget* ShownDialog() {
    QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr && modal->isVisible() ? dynamic_cast<TSelectTarget*>(modal) : nullptr;
}

// Runs act on the dialog once it is shown, its tree built and its start
// path used.
inline void WhenReady(std::function<void(TSelectTarget&)> act) {
    QTimer::singleShot(20, [act] {
        TSelectTarget* dialog = ShownDialog();
        if (dialog == nullptr || dialog->State().needs_setup || dialog->State().start_path.Length() > 0 ||
            dialog->jumpto->isActive())
            return WhenReady(act);
        act(*dialog);
    });
}

// The text of the dialog's current item; "" without one.
inline QString Current(const TSelectTarget& dialog) {
    const QTreeWidgetItem* item = dialog.tview->currentItem();
    return item == nullptr ? QString() : item->text(0);
}

}  // namespace SelectTargetTest
