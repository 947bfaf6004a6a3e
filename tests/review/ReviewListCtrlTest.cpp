// The owner-drawn review list: columns, texts on demand, the row-selected
// message on keyboard moves, key forwarding and item images.

#include "review/ReviewListCtrl.h"

#include <QHeaderView>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(ReviewListCtrlTest, ColumnsTextsAndSelectionMessages)
{
    ReviewListCtrl list(77);
    std::vector<int> asked;
    // The callback gets the item's data, not its row, so row 1, which holds item 6, reads "item 6
    // col 1".
    list.SetTextCallback([&asked](int data, int column) {
        asked.push_back(data);
        if (data == 3)
            return CString(256, 'x'); // as long as the list's buffer
        return QuelFormat("item %d col %d   ", data, column);
    });
    const int width = list.AddColumn("Filename                  ", 0);
    EXPECT_EQ(width, 0);
    list.AddColumn("Date", 1, 90);
    // A column added without a width takes DefaultWidth of the untrimmed title. The model shows
    // the title without its trailing blanks, while GetColumnHeader still returns them.
    EXPECT_EQ(list.GetColumnWidthPx(0), list.DefaultWidth("Filename                  "));
    EXPECT_EQ(list.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Filename"));
    EXPECT_EQ(list.GetColumnHeader(0), "Filename                  ");
    list.InsertItems({ 5, 6, 3 });
    EXPECT_EQ(list.GetItemText(1, 1), "item 6 col 1   ");
    // Row 2 holds item 3, whose 256 characters come back as an empty text and not as a shortened
    // one.
    EXPECT_EQ(list.GetItemText(2, 0), "");
    EXPECT_EQ(list.FindItem("item 6 col 0   "), 1);

    list.resize(400, 200);
    list.show();
    QSignalSpy selected(&list, &ReviewListCtrl::RowSelected);
    QSignalSpy keys(&list, &ReviewListCtrl::KeyDown);
    list.SelectRow(0);
    ASSERT_FALSE(selected.isEmpty());
    EXPECT_EQ(selected.last().at(0).toInt(), 0);
    EXPECT_EQ(selected.last().at(1).toInt(), 77);
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(selected.last().at(0).toInt(), 1);
    EXPECT_EQ(list.GetSelectedRow(), 1);
    QTest::keyClick(&list, Qt::Key_Delete);
    // Both keys are forwarded, even Down, which the list also used itself to move the selection to
    // row 1.
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys.last().at(0).toInt(), static_cast<int>(Qt::Key_Delete));

    // Removing row 0 (item 5) moves item 6 up into its place, with item 3 behind it.
    list.DeleteItem(0);
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemData(0), 6);
    list.SetItemData(0, 9);
    EXPECT_EQ(list.GetItemData(0), 9);
}

TEST(ReviewListCtrlTest, ItemImagesShiftTheFirstColumn)
{
    ReviewListCtrl list(1);
    list.SetTextCallback([](int, int) { return CString(); });
    list.AddColumn("Name", 0, 120);
    QPixmap red(16, 16);
    red.fill(Qt::red);
    list.SetImageList({ red });
    EXPECT_TRUE(list.HasImageList());
    list.InsertItem(0, 0);
    list.InsertItem(1, -1);
    list.resize(200, 120);
    list.show();
    // The picture below is grabbed from the viewport, so the window has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QTest::qWait(20);
    const QImage picture = list.viewport()->grab().toImage();
    const QRect first = list.visualRect(list.model()->index(0, 0));
    const QRect second = list.visualRect(list.model()->index(1, 0));
    // Four pixels in lies within the 16 pixel wide image of row 0. Row 1 has image -1, and the
    // texts are empty, so no letter can colour either spot.
    EXPECT_EQ(picture.pixelColor(first.left() + 4, first.center().y()), QColor(Qt::red));
    EXPECT_NE(picture.pixelColor(second.left() + 4, second.center().y()), QColor(Qt::red));
}

} // namespace
