/*
 * Draws panels that fold down to their caption bar on a click, and a column that stacks such
 * panels over a colour gradient. The collapsed_ flag and fullHeight_ determine a panel's size:
 * Collapse, Expand and SetFullHeight change them and then call ApplyHeight, which fixes the
 * height, places the caption and content and shows or hides the content. The panel paints the bar
 * and border itself, and the caption label adds just the text. Hovering switches the bar and text
 * colours through hovered_.
 */
#include "kit/CollapsiblePanel.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace Kit {

CollapsiblePanel::CollapsiblePanel(QWidget* parent) : QWidget(parent) {
    caption_ = new QLabel(this);
    caption_->setObjectName("qt_caption");
    caption_->setGeometry(0, 0, width(), kCaptionHeight);
    caption_->setContentsMargins(6, 0, 6, 0);
    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setFont(bold);
    // Lets presses on the label through to the panel, whose mousePressEvent does the folding.
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    content_ = new QWidget(this);
    content_->setObjectName("qt_content");
    // The bar stays on top: it is the one way to fold the panel again.
    caption_->raise();
    ApplyHeight();
    UpdateCaptionColours();
}

void CollapsiblePanel::SetCaption(const QString& caption) { caption_->setText(caption); }
QString CollapsiblePanel::Caption() const { return caption_->text(); }

void CollapsiblePanel::SetFullHeight(int height) {
    // A panel lower than its bar could not show the whole caption, so smaller heights are raised
    // to it.
    fullHeight_ = std::max(height, kCaptionHeight);
    ApplyHeight();
}

void CollapsiblePanel::Collapse() {
    // Without this test a repeated call would emit minimized again with nothing changed.
    if (collapsed_) return;
    collapsed_ = true;
    ApplyHeight();
    emit minimized();
}

void CollapsiblePanel::Expand() {
    if (!collapsed_) return;
    collapsed_ = false;
    ApplyHeight();
    emit maximized();
}

void CollapsiblePanel::ApplyHeight() {
    const int height = collapsed_ ? kCaptionHeight : fullHeight_;
    setFixedHeight(height);
    // Called directly because setFixedHeight brings no immediate resize event when the panel is
    // hidden or its height stays the same.
    PlaceChildren();
    content_->setVisible(!collapsed_);
    update();
}

void CollapsiblePanel::PlaceChildren() {
    caption_->setGeometry(0, 0, width(), kCaptionHeight);
    // Leaves one pixel at the left, right and bottom for the border. With a bar of 24, a panel of
    // 200 by 150 gives the content 198 by 125. Folded, the height would come to -1, which max
    // turns into 0.
    content_->setGeometry(1, kCaptionHeight, std::max(0, width() - 2), std::max(0, height() - kCaptionHeight - 1));
}

void CollapsiblePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceChildren();
}

void CollapsiblePanel::SetColor(QColor color) { color_ = color; update(); }
void CollapsiblePanel::SetCollapsColor(QColor color) { collapsColor_ = color; update(); }
void CollapsiblePanel::SetHoverColor(QColor color) { hoverColor_ = color; update(); }
void CollapsiblePanel::SetHoverFontColor(QColor color) {
    hoverFontColor_ = color;
    UpdateCaptionColours();
}
void CollapsiblePanel::SetShadowColor(QColor color) { shadowColor_ = color; update(); }

void CollapsiblePanel::UpdateCaptionColours() {
    QPalette palette = caption_->palette();
    // The normal colour is read from the Text role because WindowText is overwritten here; reading
    // it back from WindowText would keep the hover colour after the mouse has left.
    palette.setColor(QPalette::WindowText, hovered_ ? hoverFontColor_ : palette.color(QPalette::Text));
    caption_->setPalette(palette);
}

void CollapsiblePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), color_);
    const QColor bar = hovered_ ? hoverColor_ : collapsed_ ? collapsColor_ : color_.darker(110);
    painter.fillRect(QRect(0, 0, width(), kCaptionHeight), bar);
    painter.setPen(shadowColor_);
    // A one-pixel outline extends one pixel beyond the rectangle's width and height, so without
    // the adjustment the right and bottom edges would be cut off.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CollapsiblePanel::mousePressEvent(QMouseEvent* event) {
    if (event->position().y() >= kCaptionHeight) return QWidget::mousePressEvent(event);
    if (collapsed_)
        Expand();
    else
        Collapse();
}

void CollapsiblePanel::enterEvent(QEnterEvent*) {
    hovered_ = true;
    UpdateCaptionColours();
    update();
}

void CollapsiblePanel::leaveEvent(QEvent*) {
    hovered_ = false;
    UpdateCaptionColours();
    update();
}

PanelGroup::PanelGroup(QWidget* parent) : QWidget(parent) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(4, 4, 4, 4);
    column_->setSpacing(6);
    column_->addStretch();
}

// The stretch added in the constructor must stay last to keep the panels at the top. With two
// panels the count is 3, so the third goes in at index 2, just before the stretch.
void PanelGroup::AddPanel(CollapsiblePanel* panel) { column_->insertWidget(column_->count() - 1, panel); }

void PanelGroup::SetColor(QColor color) { color_ = color; update(); }
void PanelGroup::SetColorTo(QColor color) { colorTo_ = color; update(); }

void PanelGroup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, color_);
    gradient.setColorAt(1, colorTo_);
    painter.fillRect(rect(), gradient);
}

}  // namespace Kit
