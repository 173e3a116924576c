// The editor's shared icon lists, registered under "shared/file_icons" by the
// source-selection page: other trees hand it their image lists, and file
// systems that draw their own icons add them through it.
#pragma once

#include "Object/IObject.h"

#include <QImage>

namespace Kit {
class ImageList;
}

class IFileIcons : public Core::IObject {
public:
    ~IFileIcons() override = default;
    // Adds icon to every registered list (white is transparent); the index
    // it has in the first list.
    virtual int AddIcon(const QImage& icon) = 0;
    // Registers list, which first takes a copy of the first list's images.
    virtual void AddImageList(Kit::ImageList* list) = 0;
};
