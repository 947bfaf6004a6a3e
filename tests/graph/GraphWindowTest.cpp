/*
 * Drives a graph window with simulated mouse, menu, resize and paint actions, then checks its
 * state, the messages it posts to its parent and the pixels it draws. One fixture builds the
 * scene: a synthetic source supplies the curve, peaks and marker lines, the window displays it,
 * and the parent collects posted messages until a test takes them. Where a test needs a certain
 * time on screen, it asks the controller's mapping for the pixel, so positions follow the current
 * view. Changes to the source made behind the window's back need an Update before the next check.
 * The last test does without the fixture and prints from a worker thread.
 */
#include "graph/GraphWindow.h"
#include "ScriptedUiServices.h"
#include "SyntheticGraphSource.h"
#include "TempDir.h"
#include "graph/GraphCommands.h"
#include "graph/GraphMessageEvent.h"
#include "graph/GraphRange.h"
#include "graph/GraphRenderer.h"
#include "graph/StatusBlock.h"

#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "ScriptedUiServices.h"

#include <gtest/gtest.h>

#include <thread>
#include <tuple>
#include <vector>

namespace {

// The page that owns a graph: records the graph's posted messages.
class Owner : public QWidget
{
public:
    // A copy of one event's values, needed because Qt deletes a posted event once it is delivered.
    // The meaning of first and second depends on message: a double click carries mouse key flags
    // and whole seconds, a line release carries the line's index or -1 in first.
    struct Message
    {
        int message;
        long long first;
        long long second;
    };
    std::vector<Message> messages;

    // Delivers the events still queued for this widget, then swaps the record with an empty
    // vector. Each call therefore returns only what arrived since the previous one, and a test can
    // check the number of messages exactly.
    std::vector<Message> Take()
    {
        QCoreApplication::sendPostedEvents(this);
        std::vector<Message> taken;
        taken.swap(messages);
        return taken;
    }

protected:
    bool event(QEvent* e) override
    {
        // This check must come before the static_cast, which verifies nothing itself. Other events
        // go on to QWidget, which needs them for showing, resizing and painting.
        if (e->type() == GraphMessageEvent::TypeOf(kGraphMsgTimeDoubleClicked)
            || e->type() == GraphMessageEvent::TypeOf(kGraphMsgLineReleased)) {
            auto* m = static_cast<GraphMessageEvent*>(e);
            messages.push_back({ m->Message(), m->First(), m->Second() });
            return true;
        }
        return QWidget::event(e);
    }
};

// Searches depth first in menu order and returns the first match. The text must be equal in full,
// including the & of the shortcut. An entry that opens a submenu is never returned itself, only
// searched. The result is nullptr if nothing matches, so callers that use it directly rely on the
// entry being there.
QAction* FindAction(QMenu* menu, const char* text)
{
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            if (QAction* found = FindAction(a->menu(), text))
                return found;
        } else if (a->text() == QString::fromLatin1(text)) {
            return a;
        }
    }
    return nullptr;
}

// A 600 s chromatogram-like source (peaks at 118 s and 300 s, marker lines at
// 100, 118 and 136 s held within 50..200 s) in an 800 x 600 graph window.
class GraphWindowTest : public ::testing::Test
{
protected:
    // The graph is created before its parent is shown because Qt does not by itself show a child
    // added to a parent that is already visible. If the window is not exposed in time, the fatal
    // assertion keeps the test body from running.
    void SetUp() override
    {
        m_source.AddPeak(118, 50, 2, "Toluene");
        // A name of 90 characters is longer than a tip may be, which lets TipsOverPeaks see it
        // cut.
        m_source.AddPeak(300, 30, 3, CString(90, 'N'));
        m_source.BuildOverlays(100, 118, 136, 50, 200);
        m_owner.resize(800, 600);
        m_graph = new GraphWindow;
        m_graph->Create("AnalysisGraph", &m_owner, QRect(0, 0, 800, 600), 7);
        m_graph->SetData(&m_source);
        // The order is left, top, right, bottom: 0 to 600 s across and 0 to 100 upwards.
        m_graph->SetView(0, 100, 600, 0);
        m_owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_owner));
        // Drops whatever was posted during the setup, so that tests count only their own messages.
        m_owner.Take();
    }

    const PixelRect& Plot() const { return m_graph->Controller().GetLayout().plot; }
    // Valid for the current view only: after SetView or a zoom the same time lies in another
    // column.
    int PixelOf(float t) const { return m_graph->Controller().Mapping().PixelX(t); }
    int MidY() const { return (Plot().top + Plot().bottom) / 2; }
    // The fixed RGB32 format gives opaque pixels that compare directly with qRgb values.
    QImage Picture() { return m_graph->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // 15 points per second, so 15 * 600 points last 600 s. It is declared before m_owner and so
    // destroyed after it, which keeps the source alive as long as the graph that was given its
    // address.
    SyntheticGraphSource m_source { 15 * 600 };
    Owner m_owner;
    GraphWindow* m_graph = nullptr; // owned by m_owner
    // Message boxes raised by the graph end up in its messages list, where a test can read text,
    // caption and icon without a dialog waiting for a click.
    ScriptedUiServices m_ui;
};

TEST_F(GraphWindowTest, DoubleClickSendsTheTimeInWholeSeconds)
{
    // 0.1 s per pixel: 129 pixels right of the plot's left edge is 12.9 s.
    m_graph->SetView(0, 100, 0.1f * static_cast<float>(Plot().Width()), 0);
    int x = Plot().left + 129;
    ASSERT_NEAR(m_graph->Controller().Mapping().TimeAt(x), 12.9, 1e-4);
    QTest::mouseDClick(m_graph, Qt::LeftButton, Qt::NoModifier, QPoint(x, MidY()));
    bool found = false;
    // A simulated double click also contains ordinary presses and releases, and these can post
    // line messages of their own. The loop therefore looks for the one message wanted instead of
    // expecting it alone.
    for (const Owner::Message& m : m_owner.Take()) {
        if (m.message == kGraphMsgTimeDoubleClicked) {
            found = true;
            // 12.9 s must arrive as 12: the fraction is cut off, as rounding would give 13.
            EXPECT_EQ(m.second, 12);
            EXPECT_TRUE(m.first & kMouseKeyLeft);
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(GraphWindowTest, DraggingAMarkerPastBothLimits)
{
    QPoint onMarker(PixelOf(118), MidY());
    QTest::mouseMove(m_graph, onMarker);
    EXPECT_EQ(m_graph->GetCursorKind(), GraphController::CursorLineDrag);
    QTest::mousePress(m_graph, Qt::LeftButton, Qt::NoModifier, onMarker);
    EXPECT_EQ(m_graph->GetDraggedLine(), 1);
    EXPECT_FALSE(m_graph->IsZooming()) << "no rubber band on a line";

    QTest::mouseMove(m_graph, QPoint(Plot().right - 5, MidY()));
    // The pointer is close to 600 s here, yet the line stops at 200. Both ends move together,
    // which keeps it vertical, and the neighbour at 136 s does not hold it back.
    EXPECT_EQ(m_source.GetLine(1).x1, 200);
    EXPECT_EQ(m_source.GetLine(1).x2, 200);
    QTest::mouseMove(m_graph, QPoint(Plot().left + 2, MidY()));
    EXPECT_EQ(m_source.GetLine(1).x1, 50);
    QTest::mouseRelease(m_graph, Qt::LeftButton, Qt::NoModifier, QPoint(Plot().left + 2, MidY()));

    std::vector<Owner::Message> sent = m_owner.Take();
    // The two moves post nothing; only the release does, however far the line travelled.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message, kGraphMsgLineReleased);
    EXPECT_EQ(sent[0].first, 1);
    EXPECT_EQ(m_graph->GetDraggedLine(), -1);

    // A click with no line under it reports -1.
    QPoint empty(PixelOf(450), MidY());
    QTest::mouseClick(m_graph, Qt::LeftButton, Qt::NoModifier, empty);
    sent = m_owner.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, -1);
    EXPECT_EQ(m_graph->Controller().GetZoomDepth(), 0) << "a click is no zoom";
}

TEST_F(GraphWindowTest, RubberBandZoom)
{
    // Draws one band with a press, a single move and a release. The starting point must not lie on
    // a marker line, since a press there drags the line and IsZooming stays false.
    auto band = [this](QPoint from, QPoint to) {
        QTest::mousePress(m_graph, Qt::LeftButton, Qt::NoModifier, from);
        EXPECT_TRUE(m_graph->IsZooming());
        QTest::mouseMove(m_graph, to);
        QTest::mouseRelease(m_graph, Qt::LeftButton, Qt::NoModifier, to);
        EXPECT_FALSE(m_graph->IsZooming());
    };

    // The moving corner is held inside the plot: dragging past its bottom
    // right ends the band at the plot's last pixel.
    band(QPoint(PixelOf(300), Plot().top + 50), QPoint(2000, 2000));
    EXPECT_TRUE(m_ui.messages.empty());
    ASSERT_EQ(m_graph->Controller().GetZoomDepth(), 1);
    CFRect zoomed = m_graph->GetView();
    // The corners are whole pixels. With 600 s across a plot narrower than 800 pixels, one column
    // covers more than 0.75 s, so an exact match cannot be expected.
    EXPECT_NEAR(zoomed.left, 300, 1);
    EXPECT_NEAR(zoomed.right, 600, 1);
    EXPECT_NEAR(zoomed.bottom, 0, 0.5);

    // The band is 100 pixels high, so its width alone causes it to be ignored.
    band(QPoint(300, 300), QPoint(310, 400));
    EXPECT_EQ(m_graph->Controller().GetZoomDepth(), 1) << "10 pixels wide: ignored";
    EXPECT_TRUE(m_ui.messages.empty()) << "silently";

    // With only 0.01 s across the plot, a band of 60 x 60 pixels is large enough on screen but
    // covers a tiny stretch of time. This refusal is reported in a message box, unlike the silent
    // one above.
    m_graph->SetView(0, 100, 0.01f, 0);
    CFRect tiny = m_graph->GetView();
    band(QPoint(300, 300), QPoint(360, 360));
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_EQ(m_ui.messages[0].text, "Zoom region too small!");
    EXPECT_EQ(m_ui.messages[0].caption, "ERROR");
    EXPECT_EQ(m_ui.messages[0].icon, IUiServices::Exclamation);
    EXPECT_TRUE(m_graph->GetView() == tiny);
    // Still the single entry from the first band: neither SetView nor the refused zoom touched the
    // stack.
    EXPECT_EQ(m_graph->Controller().GetZoomDepth(), 1);

    // While a band is drawn the owner's Update does not re-read the view.
    QTest::mousePress(m_graph, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    // The source's window now differs from the view. Update leaves the view alone while the button
    // is down; after the release the same call takes over the new right edge of 100.
    m_source.SetWindow(0, 50, 100, 0);
    m_graph->Update();
    EXPECT_TRUE(m_graph->GetView() == tiny);
    // Releasing where the press was gives a band without size, so no zoom disturbs the check that
    // follows.
    QTest::mouseRelease(m_graph, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    m_graph->Update();
    EXPECT_EQ(m_graph->GetView().right, 100);
}

TEST_F(GraphWindowTest, RightButtonRunsAutoRangeOrShowsThePopupMenu)
{
    QTest::mouseClick(m_graph, Qt::RightButton, Qt::NoModifier, QPoint(400, 300));
    CFRect expected = GraphRange::AutoRange(m_source, Plot().Width());
    EXPECT_TRUE(m_graph->GetView() == expected) << "no popup menu: Auto Range";

    m_graph->SetPopupMenu(kGraphPopupMenu);
    QTest::mouseClick(m_graph, Qt::RightButton, Qt::NoModifier, QPoint(400, 300));
    QMenu* menu = m_graph->PopupMenu();
    ASSERT_TRUE(menu->isVisible());
    for (const char* text :
        { "&Previous Zoom", "&Grid", "&Auto Range", "&Normalize", "None", "3 Points", "5 Points", "7 Points",
            "9 Points", "13 Points", "15 Points", "&Small", "&Medium", "&Large", "&Automatic", "S&tatus Block" })
        EXPECT_NE(FindAction(menu, text), nullptr) << text;
    // The Auto Range run by the first click does not push a view, so there is nothing to go back
    // to.
    EXPECT_FALSE(FindAction(menu, "&Previous Zoom")->isEnabled());
    EXPECT_TRUE(FindAction(menu, "&Grid")->isChecked());
    EXPECT_TRUE(FindAction(menu, "None")->isChecked());
    EXPECT_TRUE(FindAction(menu, "&Automatic")->isChecked());
    EXPECT_FALSE(FindAction(menu, "S&tatus Block")->isChecked());

    // No command target is set yet, so the graph carries out the command itself and the smoothing
    // width reaches the source.
    FindAction(menu, "5 Points")->trigger();
    EXPECT_EQ(m_source.GetSmoothWidth(), 5);
    menu->hide();

    // With a command target (the main window), the menu's commands go there.
    std::vector<int> routed;
    m_graph->SetCommandTarget([&routed](int id) {
        routed.push_back(id);
        return 1;
    });
    FindAction(menu, "&Medium")->trigger();
    EXPECT_EQ(routed, std::vector<int> { GraphCommand::LabelMedium });
    // The target took the command, so the graph's own factor is unchanged. Only the direct
    // OnCommand call below applies it.
    EXPECT_EQ(m_graph->GetLabelSizeFactor(), 0);
    EXPECT_EQ(m_graph->OnCommand(GraphCommand::LabelMedium), 1);
    // Brings the check marks in line with the graph's state, in which Medium has replaced
    // Automatic.
    m_graph->UpdateMenu(menu);
    EXPECT_TRUE(FindAction(menu, "&Medium")->isChecked());
    EXPECT_FALSE(FindAction(menu, "&Automatic")->isChecked());
}

TEST_F(GraphWindowTest, StatusBlockShowsTheCursorReadout)
{
    StatusBlock* block = m_graph->GetStatusBlock();
    EXPECT_EQ(block->objectName(), "StatusBlock");
    EXPECT_FALSE(block->isVisible());
    EXPECT_EQ(m_graph->OnCommand(GraphCommand::StatusBlock), 1);
    EXPECT_TRUE(block->isVisible());
    // In a window 800 wide, x plus width comes to 789. After the resize to 640 the same margin
    // gives 629.
    EXPECT_EQ(block->x() + block->width(), 800 - 10 - 1);
    EXPECT_EQ(block->y(), 10);

    int x = PixelOf(250);
    QTest::mouseMove(m_graph, QPoint(x, MidY()));
    // The block must show exactly what the controller returns for the same pixel column, so the
    // wording of the readout is not fixed here.
    EXPECT_EQ(block->GetText(), m_graph->Controller().Readout(x));
    EXPECT_EQ(m_graph->GetCursorKind(), GraphController::CursorCross);
    QTest::mouseMove(m_graph, QPoint(10, MidY()));
    EXPECT_EQ(m_graph->GetCursorKind(), GraphController::CursorArrow);

    m_graph->resize(640, 480);
    EXPECT_EQ(block->x() + block->width(), 640 - 10 - 1) << "keeps its place at the top right";
    // The command is a toggle: the same call that showed the block now hides it.
    m_graph->OnCommand(GraphCommand::StatusBlock);
    EXPECT_FALSE(block->isVisible());
}

TEST_F(GraphWindowTest, TipsOverPeaks)
{
    // The pointer is placed in the column of the second peak, the one with the overlong name.
    QTest::mouseMove(m_graph, QPoint(PixelOf(300), MidY()));
    ASSERT_TRUE(m_graph->IsTipActive());
    EXPECT_EQ(m_graph->GetTipText().GetLength(), GraphWindow::kMaxTipLength) << "cut to 79 characters";
    // The tip starts with the peak's name, so the cut falls at the end of the text.
    EXPECT_EQ(m_graph->GetTipText().Left(10), CString(10, 'N'));
    QRect tip = m_graph->GetTipRect();
    EXPECT_EQ(tip.center(), QPoint(PixelOf(300), MidY()));

    QTest::mouseMove(m_graph, QPoint(PixelOf(450), MidY()));
    EXPECT_FALSE(m_graph->IsTipActive());
}

TEST_F(GraphWindowTest, PaintsFrameGridTraceAndMarkers)
{
    m_graph->SetTitle("PID");
    QImage image = Picture();
    const PixelRect& plot = Plot();
    const GraphMapping map = m_graph->Controller().Mapping();
    EXPECT_EQ(image.pixel(plot.left, MidY()), qRgb(0, 0, 0)) << "plot frame";
    // The plot's right edge is exclusive: the last column that belongs to it is right - 1.
    EXPECT_EQ(image.pixel(plot.right - 1, MidY()), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(5, 5), m_graph->palette().color(QPalette::Button).rgb()) << "background";

    // The trace on the baseline away from peaks and markers.
    int x = PixelOf(450);
    // The height is computed from the time that column x maps back to, not from 450 itself,
    // because a whole pixel column rarely stands for exactly 450 s. The loop below still allows
    // one row either way.
    int y = map.PixelY(m_source.GetData(map.TimeAt(x)));
    bool trace = false;
    for (int dy = -1; dy <= 1; ++dy)
        trace = trace || image.pixel(x, y + dy) == qRgb(0, 0, 0);
    EXPECT_TRUE(trace);

    // Dotted blue marker line, light grey grid dots.
    int blue = 0;
    // Starts and ends one row inside the plot to leave out the frame.
    for (int row = plot.top + 1; row < plot.bottom - 1; ++row)
        blue += image.pixel(PixelOf(100), row) == qRgb(0, 0, 255);
    EXPECT_GT(blue, plot.Height() / 4);
    EXPECT_LT(blue, plot.Height() - 2) << "dotted, not solid";
    int gridX = map.PixelX(240); // the third time label
    int grey = 0;
    for (int row = plot.top + 1; row < plot.bottom - 1; ++row)
        grey += image.pixel(gridX, row) == qRgb(220, 220, 220);
    EXPECT_GT(grey, plot.Height() / 5);

    m_graph->OnCommand(GraphCommand::Grid);
    // The same column is counted again after the toggle, so the dots found before must have come
    // from the grid.
    image = Picture();
    grey = 0;
    for (int row = plot.top + 1; row < plot.bottom - 1; ++row)
        grey += image.pixel(gridX, row) == qRgb(220, 220, 220);
    EXPECT_EQ(grey, 0) << "grid off";
}

TEST_F(GraphWindowTest, OverlayTracesInTheirColoursWithALegendOnScreenAndInPrint)
{
    // Two near-flat traces shifted up 20 and 60 mV; the second ends at 400 s.
    SyntheticGraphSource flat(15 * 600);
    SyntheticGraphSource shorter(15 * 400);
    CGraphOverlay overlay;
    overlay.SetMainLegend("RUN0001.PID");
    overlay.AddTrace({ &flat, 0x1F77B4, 20.0f, "RUN0002.PID" });
    overlay.AddTrace({ &shorter, 0xD62728, 60.0f, "RUN0003.PID" });
    m_graph->Controller().SetOverlay(&overlay);
    m_graph->Update();
    const GraphMapping map = m_graph->Controller().Mapping();
    // The overlay's colour numbers read as red, green, blue from the high byte down: 0x1F77B4 is
    // red 0x1F, green 0x77, blue 0xB4.
    const QRgb blue = qRgb(0x1F, 0x77, 0xB4), red = qRgb(0xD6, 0x27, 0x28);
    // The colour anywhere within a pixel of y in column x.
    auto near = [](const QImage& image, int x, int y, QRgb colour) {
        for (int dy = -1; dy <= 1; ++dy)
            if (image.pixel(x, y + dy) == colour)
                return true;
        return false;
    };
    QImage image = Picture();
    const int x = PixelOf(450);
    // The trace is expected at its own value plus its offset of 20.
    EXPECT_TRUE(near(image, x, map.PixelY(flat.GetData(450.0f) + 20.0f), blue));
    // At 450 s the trace is already over. Its value at 390 s gives the height at which a nearly
    // flat curve would have gone on, so red there would mean drawing past the stop.
    EXPECT_FALSE(near(image, x, map.PixelY(shorter.GetData(390.0f) + 60.0f), red)) << "drawn to its stop only";
    EXPECT_TRUE(near(image, PixelOf(350), map.PixelY(shorter.GetData(350.0f) + 60.0f), red));

    // The legend: a stroke per trace in its colour, the graph's own in black,
    // inside the plot's top left corner.
    const PixelRect& plot = Plot();
    // Only the top left ninth of the plot is searched, which keeps most of the two curves out of
    // the count.
    const QRect corner(plot.left, plot.top, plot.Width() / 3, plot.Height() / 3);
    int strokes[3] = {};
    for (int yy = corner.top(); yy < corner.bottom(); ++yy)
        for (int xx = corner.left(); xx < corner.right(); ++xx) {
            const QRgb c = image.pixel(xx, yy);
            strokes[0] += c == blue;
            strokes[1] += c == red;
        }
    EXPECT_GT(strokes[0], 10);
    EXPECT_GT(strokes[1], 10);

    // Without traces nothing of the overlay is drawn.
    CGraphOverlay none;
    none.SetMainLegend("RUN0001.PID");
    m_graph->Controller().SetOverlay(&none);
    image = Picture();
    for (int yy = corner.top(); yy < corner.bottom(); ++yy)
        for (int xx = corner.left(); xx < corner.right(); ++xx)
            ASSERT_NE(image.pixel(xx, yy), blue);

    // Printed with the graph.
    m_graph->Controller().SetOverlay(&overlay);
    QImage page(1000, 700, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        // The inner block destroys the painter before the page is read, which ends the painting on
        // the image.
        QPainter p(&page);
        m_graph->PrintGraph(&p, QRect(0, 0, 1000, 700));
    }
    int printed[2] = {};
    for (int yy = 0; yy < page.height(); ++yy)
        for (int xx = 0; xx < page.width(); ++xx) {
            printed[0] += page.pixel(xx, yy) == blue;
            printed[1] += page.pixel(xx, yy) == red;
        }
    EXPECT_GT(printed[0], 300);
    EXPECT_GT(printed[1], 200);
    // The overlay is a local, while the graph lives on in the fixture. It is taken out here so
    // that the controller is not left with a pointer to it.
    m_graph->Controller().SetOverlay(nullptr);
}

TEST_F(GraphWindowTest, LabelsOfPeaksOutsideTheViewAreNotDrawn)
{
    // Toluene (118 s) lies left of the view: its label, held at the plot's
    // edge, would be drawn there. The picture must be as without the label.
    m_graph->SetView(200, 100, 600, 0);
    const QImage withLabels = Picture();
    // These two assertions secure the premise: text 0 must be the label left of the view, or the
    // deletion below would remove the wrong one.
    ASSERT_EQ(m_source.GetTextCount(), 2);
    ASSERT_LT(m_source.GetText(0).GetTime(), 200.0f);
    m_source.DelText(0);
    m_graph->Update();
    const QImage withoutToluene = Picture();
    const PixelRect& plot = Plot();
    int differing = 0;
    // Compares the 39 columns next to the plot's left edge, where a label held at the edge would
    // appear.
    for (int x = plot.left + 1; x < plot.left + 40; ++x)
        for (int y = plot.top + 1; y < plot.bottom - 1; ++y)
            differing += withLabels.pixel(x, y) != withoutToluene.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

TEST_F(GraphWindowTest, RepaintSamplesOnlyTheRepaintedColumns)
{
    QImage image(m_graph->size(), QImage::Format_RGB32);
    // A first rendering whose look-ups are not counted, so that any work done only once does not
    // enter the figures below.
    m_graph->render(&image);
    m_source.ResetCalls();
    m_graph->render(&image, QPoint(), QRegion(QRect(0, 0, m_graph->width(), m_graph->height())));
    long full = m_source.Calls();
    // Five samples per pixel column; a sample costs this source three look-ups.
    EXPECT_GE(full, 3 * 5 * (Plot().Width() - 2));

    m_source.ResetCalls();
    m_graph->render(&image, QPoint(300, 0), QRegion(QRect(300, 0, 20, m_graph->height())));
    // 20 columns are repainted. With one more on either side that makes 22, at five samples each
    // plus 2 spare: 3 * (110 + 2) = 336 look-ups at most.
    EXPECT_LE(m_source.Calls(), 3 * (5 * 22 + 2));
    // Without this lower bound, a repaint that drew no curve at all would pass.
    EXPECT_GT(m_source.Calls(), 0);
}

TEST_F(GraphWindowTest, PrintGraphIntoAnImageAndAPdf)
{
    QImage page(1000, 1400, QImage::Format_RGB32);
    page.fill(Qt::white);
    // Covers rows 100 to 699 of a page 1400 high, leaving blank paper above and below where stray
    // drawing would show.
    QRect rect(0, 100, 1000, 600);
    CFRect view = m_graph->GetView();
    {
        QPainter p(&page);
        m_graph->PrintGraph(&p, rect);
    }
    EXPECT_FALSE(m_graph->IsZooming());
    EXPECT_TRUE(m_graph->GetView() == view);

    QFont axis = GraphFonts::Printer(0, rect.height(), view).axis;
    // The metrics are taken for the page, not the screen, because text sizes depend on the
    // resolution of the device. The layout computed from them tells where the printed frame should
    // stand.
    QFontMetrics fm(axis, &page);
    GraphLayout layout
        = GraphLayout::Compute(PixelRect::FromQRect(rect), fm.horizontalAdvance(kGraphReferenceText), fm.height());
    EXPECT_EQ(page.pixel(layout.plot.left, 400), qRgb(0, 0, 0)) << "plot frame in the printer's pen";
    int inside = 0, outside = 0;
    for (int y = 0; y < page.height(); ++y) {
        // Looking at every third column is enough to find stray drawing and shortens the scan of
        // 1.4 million pixels.
        for (int x = 0; x < page.width(); x += 3) {
            if (page.pixel(x, y) != qRgb(255, 255, 255))
                (rect.contains(x, y) ? inside : outside)++;
        }
    }
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(outside, 0) << "nothing drawn outside the rectangle";

    TempDir dir;
    QString pdf = QString::fromStdString(dir.File("graph.pdf"));
    {
        QPdfWriter writer(pdf);
        // Declared after the writer and so destroyed before it: painting ends first, then the file
        // is completed, and only after this block is it opened for reading.
        QPainter p(&writer);
        m_graph->PrintGraph(&p, QRect(0, 0, writer.width(), writer.height() / 2));
    }
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(4) == "%PDF");
    QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // Reading the text back takes an external program. The checks above have already run when the
    // test is skipped here.
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext not installed";
    QProcess process;
    process.start(pdftotext, { pdf, QStringLiteral("-") });
    ASSERT_TRUE(process.waitForFinished(30000));
    QString text = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Sec")));
    EXPECT_TRUE(text.contains(QStringLiteral("Toluene")));
}

TEST(GraphPrinting, WorksOnAWorkerThreadWithoutAWindow)
{
    SyntheticGraphSource copy(15 * 120);
    copy.AddPeak(60, 20, 2, "Benzene");
    copy.BuildOverlays(50, 60, 70, 0, 120);
    copy.SetWindow(0, 30, 120, 0);
    QImage page(800, 600, QImage::Format_RGB32);
    page.fill(Qt::white);
    // The lambda uses the source and the page by reference, so both must outlive the thread, and
    // the page may be read only after join. Controller and painter are local to the worker. Qt
    // allows painting on a QImage outside the GUI thread, which it does not for widgets.
    std::thread worker([&]() {
        GraphController graph;
        graph.SetData(&copy);
        QPainter p(&page);
        GraphRenderer::PrintGraph(&p, QRect(0, 0, 800, 300), graph);
    });
    worker.join();
    int marked = 0;
    // Scans the middle column over the height of the print rectangle; one pixel that is not white
    // proves that something was drawn.
    for (int y = 0; y < 300; ++y)
        marked += page.pixel(400, y) != qRgb(255, 255, 255);
    EXPECT_GT(marked, 0);
}

} // namespace
