// A panel with a caption bar that folds its content away and opens it again,
// as the side bar's panels are. Its colours carry the names that the colour
// table of forms sets (see the colour translation): the fill Color, the
// CollapsColor of the caption bar while folded, the HoverColor and
// HoverFontColor of the caption bar under the mouse, and the ShadowColor of
// its frame.
#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace Kit {

class CollapsiblePanel : public QWidget {
    Q_OBJECT
public:
    explicit CollapsiblePanel(QWidget* parent = nullptr);

    // Height of the caption bar.
    static constexpr int kCaptionHeight = 22;

    void SetCaption(const QString& caption);
    QString Caption() const;
    // Where the panel's own controls go.
    QWidget* Content() const { return content_; }

    // The height of the open panel; folding keeps only the caption bar.
    void SetFullHeight(int height);
    int FullHeight() const { return fullHeight_; }
    bool IsCollapsed() const { return collapsed_; }
    // Fold and open; each emits its signal when it changes the panel.
    void Collapse();
    void Expand();

    void SetColor(QColor color);
    QColor Color() const { return color_; }
    void SetCollapsColor(QColor color);
    QColor CollapsColor() const { return collapsColor_; }
    void SetHoverColor(QColor color);
    QColor HoverColor() const { return hoverColor_; }
    void SetHoverFontColor(QColor color);
    QColor HoverFontColor() const { return hoverFontColor_; }
    void SetShadowColor(QColor color);
    QColor ShadowColor() const { return shadowColor_; }

signals:
    void minimized();
    void maximized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void ApplyHeight();
    // The caption bar across the top, the content below it.
    void PlaceChildren();
    void UpdateCaptionColours();

    QLabel* caption_;
    QWidget* content_;
    int fullHeight_ = 100;
    bool collapsed_ = false;
    bool hovered_ = false;
    QColor color_{Qt::white};
    QColor collapsColor_{Qt::lightGray};
    QColor hoverColor_{Qt::lightGray};
    QColor hoverFontColor_{Qt::black};
    QColor shadowColor_{Qt::gray};
};

// A scrolling column of collapsible panels on a background from Color to
// ColorTo (top to bottom).
class PanelGroup : public QWidget {
public:
    explicit PanelGroup(QWidget* parent = nullptr);

    // Appends panel below the others; the group takes it over.
    void AddPanel(CollapsiblePanel* panel);

    void SetColor(QColor color);
    QColor Color() const { return color_; }
    void SetColorTo(QColor color);
    QColor ColorTo() const { return colorTo_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* column_;
    QColor color_{Qt::white};
    QColor colorTo_{Qt::white};
};

}  // namespace Kit
