// The pictures of the editor's pages, group tabs and page commands: icons of
// a desktop theme shipped in the library (see GUI/Shared/icons/README), by
// their theme names.
#pragma once

#include <QPixmap>

namespace Kit {

// The picture named name ("folder", "document-save", ...) at size x size
// pixels; a null pixmap for a name that is not shipped.
QPixmap Picture(const char* name, int size = 24);

}  // namespace Kit
