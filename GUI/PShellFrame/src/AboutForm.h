// The about box: the product picture, the product line with the designation
// and the version, the maker's notice and "OK". Made at the first "About"
// of the menu and shown again, the same form, at every later one; "OK"
// hides it. Its first showing fills the product line's placeholders.
#pragma once

#include "Program/Product.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

namespace Frame {
// What the product line calls this edition.
inline constexpr const char* kDesignation = Core::Product::kDesignation;
}  // namespace Frame

class TAbout : public QWidget {
public:
    explicit TAbout(QWidget* owner);

    QWidget* Panel1;
    QLabel* Image1;
    QWidget* Panel2;
    QPlainTextEdit* version;
    QPushButton* CWKBtn1;

    // Replaces "VERSION" by the registry string "product/version", then
    // "TYPE" by the designation, in the memo's text.
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;
};

// The about box of the process, made on the first call with owner.
TAbout* ShowAbout(QWidget* owner);
// The about box; null before the first "About".
TAbout* About();
