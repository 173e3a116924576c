// The two objects every files page of the process shares through the
// registry: the busy cursor "status_cursor", which the file trees switch on
// while they list a folder, and the icon source "shared/file_icons", which
// keeps every registered image list holding the same pictures at the same
// numbers. The first files form makes them; the others add to them.
#pragma once

#include "FileIcons.h"
#include "StatusCursor.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace SourcePicker {

class MStatusCursor : public IStatusCursor {
public:
    void AddControl(QWidget* control);
    // The busy cursor on every control, or the normal one; nothing once a
    // files form has gone.
    void SetBusy(bool busy) override;

private:
    std::vector<QPointer<QWidget>> controls_;
};

class MFileIcons : public IFileIcons {
public:
    int AddIcon(const QImage& icon) override;
    void AddImageList(Kit::ImageList* list) override;
    int AddRgbaIcon(const Core::RgbaImage& icon) override;

private:
    std::vector<Kit::ImageList*> lists_;
};

// Files the two objects when the registry holds none, and adds a form's
// tree, list and image list to them.
void ShareWithFiles(QWidget* tree, QWidget* list, Kit::ImageList* icons);

// A files form has gone: the busy cursor leaves every control alone.
void FilesFormClosed();

}  // namespace SourcePicker
