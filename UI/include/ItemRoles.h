// How the views store what they know about an item of a Qt item view or a
// combo box entry, and where an item's state image sits.
//
// The views write the object id, the image numbers and the indent of an item
// into these data roles; a page that shows images installs a
// ViewItemDelegate with its image lists, which draws them from the roles.
#pragma once

#include "String/MString.h"

#include <QRect>
#include <Qt>

namespace ItemRole {
enum : int {
    ObjectId = Qt::UserRole,  // the object's 32-bit id
    ImageIndex,               // the image number, -1 for none
    SelectedIndex,            // the image number while the item is selected
    StateIndex,               // the state image number, -1 for none
    Indent,                   // the indent level of a combo entry
    // On a list's header item, per column (bool): the column hides while
    // every row leaves it empty; the column that takes the room the others
    // leave (column 0 when none says so).
    HidesWhenEmpty,
    FillsRow,
};
}

// The square at the left end of an item's first cell where its state image
// is drawn, and where a click counts as a click on the state image.
QRect StateImageRect(const QRect& cell);

// An image number given as text: -1 for an empty or non-numeric text.
int ImageNumber(const Core::MString& text);
