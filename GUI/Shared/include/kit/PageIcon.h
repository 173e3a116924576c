// The picture a page gives its tab: a hidden holder "Icons" among the form's
// direct children with the image "PageIcon" in it, where the main window
// looks for it when it docks the page.
#pragma once

class QLabel;
class QWidget;

namespace Kit {

// Makes the hidden holder on form with the 24 x 24 picture named picture
// (Kit::Picture) in it; answers the image.
QLabel* AddPageIcon(QWidget* form, const char* picture);

}  // namespace Kit
