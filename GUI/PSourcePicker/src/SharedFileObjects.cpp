/*
 * Gives all files forms one busy cursor and one icon numbering. ShareWithFiles finds each shared
 * object in the registry, or files a new one, and then adds the form's widgets and image list to
 * it; SetBusy and AddIcon afterwards act on everything added so far. FilesFormClosed sets a flag
 * that nothing here clears, so cursor changes end for the whole process.
 */
#include "SharedFileObjects.h"

#include "ObjectRegistry/IObjectRegistry.h"
#include "kit/ImageList.h"

#include <atomic>

namespace SourcePicker {

namespace {

std::atomic<bool> formClosed{false};

Core::MReference<Core::IObjectRegistry> Registry() { return Core::IObjectRegistry::GetInstance(); }

}  // namespace

void MStatusCursor::AddControl(QWidget* control) { controls_.emplace_back(control); }

void MStatusCursor::SetBusy(bool busy) {
    if (formClosed) return;
    for (const QPointer<QWidget>& control : controls_) {
        // A QPointer turns null when its widget is deleted; the entry stays and is passed over.
        if (control.isNull()) continue;
        if (busy)
            control->setCursor(Qt::BusyCursor);
        else
            control->unsetCursor();
    }
}

int MFileIcons::AddIcon(const QImage& icon) {
    for (Kit::ImageList* list : lists_) list->Add(icon, QColor(Qt::white));
    // The lists are kept equal, so the first answers for all: with 30 pictures before, the new one
    // is number 30.
    return lists_.empty() ? -1 : lists_.front()->Count() - 1;
}

int MFileIcons::AddRgbaIcon(const Core::RgbaImage& icon) {
    const QImage image = ImageOf(icon);
    return image.isNull() ? -1 : AddIcon(image);
}

void MFileIcons::AddImageList(Kit::ImageList* list) {
    if (!lists_.empty()) *list = *lists_.front();
    lists_.push_back(list);
}

void ShareWithFiles(QWidget* tree, QWidget* list, Kit::ImageList* icons) {
    const Core::MReference<Core::IObjectRegistry> registry = Registry();
    if (!registry->Exists("status_cursor"))
        registry->Set("status_cursor", Core::MReference<Core::IObject>(new MStatusCursor));
    Core::MReference<MStatusCursor> cursor(registry->Get("status_cursor"));
    cursor->AddControl(tree);
    cursor->AddControl(list);
    if (!registry->Exists("shared/file_icons"))
        registry->Set("shared/file_icons", Core::MReference<Core::IObject>(new MFileIcons));
    Core::MReference<IFileIcons> sharedIcons(registry->Get("shared/file_icons"));
    sharedIcons->AddImageList(icons);
}

void FilesFormClosed() { formClosed = true; }

}  // namespace SourcePicker
