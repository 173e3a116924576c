/*
 * Works out where a cell's state image goes and reads image numbers from column text.
 */
#include "ItemRoles.h"

#include <climits>

QRect StateImageRect(const QRect& cell) { return QRect(cell.left(), cell.top(), cell.height(), cell.height()); }

// Text that is no number, or one outside int's range, gives -1.
int ImageNumber(const Core::MString& text) {
    const int64_t number = text.ToIntDef(-1);
    if (number < INT_MIN || number > INT_MAX) return -1;
    return static_cast<int>(number);
}
