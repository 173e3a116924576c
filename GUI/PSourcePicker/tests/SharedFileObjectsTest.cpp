// The objects the files pages share: one icon numbering in every registered
// image list, and the busy cursor on every registered control.
#include "Object/MReference.h"
#include "SharedFileObjects.h"
#include "kit/ImageList.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace SourcePicker;

TEST(SharedFileObjects, EveryImageListHoldsTheSamePicturesAtTheSameNumbers) {
    Kit::ImageList first;
    Kit::ImageList second;
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    first.Add(red);
    first.Add(red);
    Core::MReference<MFileIcons> icons(new MFileIcons);
    icons->AddImageList(&first);
    icons->AddImageList(&second);
    EXPECT_EQ(second.Count(), 2);  // a copy of the first list's pictures
    QImage blue(16, 16, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    EXPECT_EQ(icons->AddIcon(blue), 2);
    EXPECT_EQ(first.Count(), 3);
    EXPECT_EQ(second.Count(), 3);
    EXPECT_EQ(second.GetBitmap(2).toImage().pixelColor(4, 4), QColor(Qt::blue));
}

TEST(SharedFileObjects, APlainPictureJoinsEveryListWithWhiteTransparent) {
    Core::MReference<MFileIcons> icons(new MFileIcons);
    const Core::RgbaImage picture{2, 1, {255, 255, 255, 255, 0, 0, 200, 255}};
    EXPECT_EQ(icons->AddRgbaIcon(picture), -1);  // no list to hold it yet
    Kit::ImageList first;
    Kit::ImageList second;
    icons->AddImageList(&first);
    icons->AddImageList(&second);
    EXPECT_EQ(icons->AddRgbaIcon(picture), 0);
    const QImage added = second.GetBitmap(0).toImage();
    EXPECT_EQ(added.size(), QSize(2, 1));
    EXPECT_EQ(qAlpha(added.pixel(0, 0)), 0);
    EXPECT_EQ(added.pixelColor(1, 0), QColor(0, 0, 200));
    EXPECT_EQ(icons->AddRgbaIcon(Core::RgbaImage{2, 2, picture.pixels}), -1);  // bytes for one row only
    EXPECT_EQ(first.Count(), 1);
}

TEST(SharedFileObjects, TheBusyCursorCoversEveryControl) {
    QTreeWidget tree;
    QTreeWidget list;
    Core::MReference<MStatusCursor> cursor(new MStatusCursor);
    cursor->AddControl(&tree);
    cursor->AddControl(&list);
    cursor->SetBusy(true);
    EXPECT_EQ(tree.cursor().shape(), Qt::BusyCursor);
    EXPECT_EQ(list.cursor().shape(), Qt::BusyCursor);
    cursor->SetBusy(false);
    EXPECT_EQ(list.cursor().shape(), Qt::ArrowCursor);
}
