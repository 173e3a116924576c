// The editor's shared icon lists, registered under "shared/file_icons" by the
// source-selection page: other trees hand it their image lists, and file
// systems that draw their own icons add them through it. The header needs no
// Qt, so a file system can add plain pictures without linking it.
#pragma once

#include "Image/RgbaImage.h"
#include "Object/IObject.h"

class QImage;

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
    // Adds a plain picture as AddIcon does (white is transparent). -1 when
    // the picture's bytes do not match its size, and from a source that
    // takes Qt images only.
    virtual int AddRgbaIcon(const Core::RgbaImage& /*icon*/) { return -1; }
};

// The Qt image of a plain picture; a null image when its bytes do not match
// its size. For icon sources, which add it with AddIcon.
QImage ImageOf(const Core::RgbaImage& picture);
