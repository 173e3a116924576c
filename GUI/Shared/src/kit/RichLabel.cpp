/*
 * Sets up a word-wrapping rich text label whose links open outside the program.
 */
#include "kit/RichLabel.h"

namespace Kit {

RichLabel::RichLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setOpenExternalLinks(true);
}

}  // namespace Kit
