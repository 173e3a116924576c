// The first window of the editor: it covers the start while the main window
// docks the pages, its status line naming the page that loads. Made once by
// the main window's construction, hidden (not destroyed) at the end of the
// start-up. Its construction publishes "product/name" and
// "product/version" (from which the main window takes its caption and the
// about box its version) and rewrites "system.log" in the log folder.
#pragma once

#include "Program/Product.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

namespace Frame {
inline constexpr const char* kProductName = Core::Product::kName;
inline constexpr const char* kProductVersion = Core::Product::kVersion;
// The maker's one-sentence notice, under the name its data folder carries.
inline constexpr char kLegalNotice[] = "Copyright (C) Morvane. All rights reserved.";
}  // namespace Frame

class TSplash : public QWidget {
public:
    // owner: the main window, over which the splash stays.
    explicit TSplash(QWidget* owner);

    QWidget* FillPanel;
    QLabel* Image1;
    QWidget* Panel2;
    QLabel* status;
    QPlainTextEdit* foot;
};

// The splash of the process; null until the main window makes it.
TSplash* Splash();
// Records the splash that the main window made.
void SetSplash(TSplash* splash);
