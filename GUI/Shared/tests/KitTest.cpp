// The UI kit's widgets as the forms use them: coloured tab pages, the
// collapsible panel, the image list, and the folder dialog without a display.
#include "Uitools.h"
#include "kit/CollapsiblePanel.h"
#include "kit/ColourTabWidget.h"
#include "kit/ImageList.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Notes when a widget paints.
class PaintWatch : public QObject {
public:
    // The filter sees the widget's events before the widget does, and Qt drops it when the watch
    // is destroyed.
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Once set, the flag stays set; returning false passes the event on, so the widget still
        // paints normally.
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

// Renders the widget into an image rather than reading the screen; point is in the widget's own
// coordinates.
QColor PixelAt(QWidget* widget, QPoint point) { return widget->grab().toImage().pixelColor(point); }

// Three shown tabs with one active and one default colour. The tab widget takes over the pages in
// addTab, so the pointers here only borrow them and end with tabs.
struct ThreeTabs {
    Kit::ColourTabWidget tabs;
    Kit::ColourTabPage* pages[3];
    ThreeTabs() {
        tabs.resize(500, 200);
        const char* names[] = {"Jobs", "Files", "Schedule"};
        for (int i = 0; i < 3; ++i) {
            pages[i] = new Kit::ColourTabPage;
            tabs.addTab(pages[i], names[i]);
        }
        tabs.SetActiveColor(QColor(250, 250, 250));
        tabs.SetDefaultTabColor(QColor(100, 110, 120));
        tabs.show();
        // Lets the pending show and layout events run, so tab rectangles and colours are settled
        // before a case reads them.
        QCoreApplication::processEvents();
    }
    // A point inside tab index, clear of its frame and text.
    QPoint InTab(int index) const { return tabs.tabBar()->tabRect(index).topLeft() + QPoint(3, 5); }
    // tabRect answers in the tab bar's coordinates, so the bar is grabbed and not the whole tab
    // widget.
    QColor TabPixel(int index) { return PixelAt(tabs.tabBar(), InTab(index)); }
};

TEST(ColourTabWidget, DrawsTabsFortyHighInTheirColours) {
    ThreeTabs three;
    EXPECT_EQ(three.tabs.tabBar()->tabRect(1).height(), Kit::ColourTabWidget::kTabHeight);
    EXPECT_EQ(three.TabPixel(0), QColor(250, 250, 250));  // active
    EXPECT_EQ(three.TabPixel(1), QColor(100, 110, 120));  // the default
    three.pages[2]->SetTabColor(QColor(200, 30, 40));
    EXPECT_EQ(three.TabPixel(2), QColor(200, 30, 40));
    three.pages[2]->SetTabColor(QColor());
    EXPECT_EQ(three.TabPixel(2), QColor(100, 110, 120));  // back to the default
}

TEST(ColourTabWidget, ATabsNewColourRepaintsTheTabBar) {
    ThreeTabs three;
    // Installed after the constructor has processed the first events, so that the paint waited for
    // comes from the colour change.
    PaintWatch watch(three.tabs.tabBar());
    three.pages[1]->SetTabColor(QColor(10, 200, 10));
    // Repaints are queued, so the event loop has to run before the flag can change.
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.painted; }));
}

TEST(ColourTabWidget, AMovedTabKeepsItsPageAndColour) {
    ThreeTabs three;
    three.pages[2]->SetTabColor(QColor(200, 30, 40));
    three.tabs.SetTabTextColor(2, QColor(1, 2, 3));
    // Moves from index 2 to index 1. The fill was set on the page and the text colour by index,
    // and both must arrive at the new index.
    three.tabs.MoveTab(2, 1);
    EXPECT_EQ(three.tabs.widget(1), three.pages[2]);
    EXPECT_EQ(three.tabs.tabText(1), QString("Schedule"));
    EXPECT_EQ(three.tabs.FillOf(1), QColor(200, 30, 40));
    EXPECT_EQ(three.tabs.tabBar()->tabTextColor(1), QColor(1, 2, 3));
    three.tabs.setTabEnabled(1, false);
    EXPECT_FALSE(three.tabs.isTabEnabled(1));
}

TEST(CollapsiblePanel, FoldsToItsCaptionBarAndOpensAgainOnAClick) {
    Kit::CollapsiblePanel panel;
    panel.SetCaption("Tasks");
    panel.SetFullHeight(120);
    panel.resize(150, 120);
    panel.show();
    // The spies are attached after the setup, so they count only the signals of the folding and
    // opening below.
    QSignalSpy folded(&panel, &Kit::CollapsiblePanel::minimized);
    QSignalSpy opened(&panel, &Kit::CollapsiblePanel::maximized);
    EXPECT_EQ(panel.height(), 120);
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(40, 10));  // on the caption bar
    EXPECT_TRUE(panel.IsCollapsed());
    EXPECT_EQ(panel.height(), Kit::CollapsiblePanel::kCaptionHeight);
    EXPECT_FALSE(panel.Content()->isVisible());
    panel.Collapse();  // already folded: no second signal
    EXPECT_EQ(folded.size(), 1);
    EXPECT_TRUE(opened.isEmpty());
    // Opening restores the 120 given to SetFullHeight, not the caption height the panel has while
    // folded.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_FALSE(panel.IsCollapsed());
    EXPECT_EQ(panel.height(), 120);
    EXPECT_TRUE(panel.Content()->isVisible());
    EXPECT_EQ(opened.size(), 1);
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(40, 60));  // in the content: nothing
    EXPECT_FALSE(panel.IsCollapsed());
}

TEST(CollapsiblePanel, PaintsItsColoursAndTheHoverColourUnderTheMouse) {
    Kit::CollapsiblePanel panel;
    panel.resize(150, 100);
    panel.SetFullHeight(100);
    panel.SetColor(QColor(10, 20, 30));
    panel.SetShadowColor(QColor(90, 0, 0));
    panel.SetHoverColor(QColor(0, 90, 0));
    panel.SetCollapsColor(QColor(0, 0, 90));
    panel.show();
    // Four distinct colours tell the parts apart: y 60 lies in the content, x 0 on the frame and y
    // 5 on the caption bar.
    EXPECT_EQ(PixelAt(&panel, QPoint(75, 60)), QColor(10, 20, 30));
    EXPECT_EQ(PixelAt(&panel, QPoint(0, 60)), QColor(90, 0, 0));  // the frame
    // The enter event is sent by hand, so the result does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&panel, &enter);
    EXPECT_EQ(PixelAt(&panel, QPoint(75, 5)), QColor(0, 90, 0));
    // The hover has to end before the caption is read again, this time for the collapsed colour.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&panel, &leave);
    panel.Collapse();
    EXPECT_EQ(PixelAt(&panel, QPoint(75, 5)), QColor(0, 0, 90));
}

TEST(ImageList, AMaskColourBecomesTransparentAndCopiesAreApart) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(QColor(200, 0, 0));
    // This single pixel has the mask colour; the red ones around it show that the mask leaves
    // other colours alone.
    image.setPixelColor(1, 2, QColor(255, 0, 255));
    Kit::ImageList images;
    // Add returns the index of the new image, counted from zero.
    EXPECT_EQ(images.Add(image, QColor(255, 0, 255)), 0);
    EXPECT_EQ(images.Add(image), 1);
    const QImage masked = images.GetBitmap(0).toImage();
    EXPECT_EQ(qAlpha(masked.pixel(1, 2)), 0);
    EXPECT_EQ(masked.pixelColor(0, 0), QColor(200, 0, 0));
    EXPECT_EQ(images.GetBitmap(1).toImage().pixelColor(1, 2), QColor(255, 0, 255));  // no mask: kept
    // With two images the valid indexes are 0 and 1; anything outside gives a null picture instead
    // of a failure.
    EXPECT_TRUE(images.GetBitmap(2).isNull());
    EXPECT_TRUE(images.GetBitmap(-1).isNull());
    EXPECT_TRUE(images.ImageAt(2).isNull());
    EXPECT_FALSE(images.ImageAt(0).isNull());

    Kit::ImageList copy = images;
    copy.Add(image);
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_EQ(images.Count(), 2);
}

TEST(BrowseForFolder, AnswersNothingWithoutADisplayAlsoFromAWorker) {
    EXPECT_EQ(UiCommon::BrowseForFolder("Choose a folder"), Core::MString(""));
    std::atomic<bool> done{false};
    // A start value other than the expected empty answer proves that the worker really received
    // one.
    Core::MString chosen("unset");
    // The main thread keeps processing events while the worker asks, so work handed over to it can
    // run; joining at once would leave such a request unanswered.
    std::thread worker([&] {
        chosen = UiCommon::BrowseForFolder("Choose a folder");
        // Set after chosen is written, so the loop below cannot end before the answer is there.
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(chosen, Core::MString(""));
}

}  // namespace
