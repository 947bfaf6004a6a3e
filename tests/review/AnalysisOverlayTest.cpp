// The analyses drawn over the Log Review graph: which ones, their colours,
// legend entries and offsets, without widgets.

#include "review/AnalysisOverlay.h"
#include "ReviewFiles.h"
#include "TempDir.h"
#include "data/GraphOverlay.h"
#include "data/QuelMessage.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

class AnalysisOverlayTest : public ::testing::Test
{
protected:
    AnalysisOverlayTest()
    {
        m_previous = QuelSetMessageHook([this](const CString& text) { m_messages.push_back(text); });
    }
    ~AnalysisOverlayTest() override { QuelSetMessageHook(m_previous); }

    // NAME written as an analysis acquired at 10:mm on 3 Nov 2026.
    CString Write(const char* name, int minute)
    {
        ReviewAnalysis fields;
        fields.time = CQuelTime(2026, 11, 3, 10, minute, 0);
        const CString path = m_dir.File(name);
        EXPECT_TRUE(WriteReviewAnalysis(path, fields)) << name;
        return path;
    }
    CChromatogram Shown(const CString& path)
    {
        CChromatogram c;
        EXPECT_EQ(c.Load(path, 1), 1);
        return c;
    }

    std::vector<CString> m_messages; // the data library's messages
    QuelMessageHook m_previous;
    TempDir m_dir;
};

TEST_F(AnalysisOverlayTest, ThreeAnalysesGiveThreeTracesWithTheirColoursAndLegend)
{
    const CString a = Write("RUN0001.PID", 0), b = Write("RUN0002.PID", 20), c = Write("RUN0003.ECD", 40);
    const CString voc = m_dir.File("V0004.VOC");
    ASSERT_TRUE(WriteReviewVoc(voc, 2.5f));
    CChromatogram shown = Shown(b);

    CAnalysisOverlay overlay;
    // Listing order; the shown one and a TVOC reading are not overlaid.
    ASSERT_EQ(overlay.Select({ a, b, c, voc }, b), 2);
    CGraphOverlay graph;
    overlay.Fill(graph, shown, b);
    EXPECT_EQ(graph.GetMainLegend(), "RUN0002.PID  Nov 03, 26 10:20");
    ASSERT_EQ(graph.GetTraceCount(), 2);
    const struct
    {
        const char* legend;
        unsigned int colour;
    } expected[] = { { "RUN0001.PID  Nov 03, 26 10:00", 0x1F77B4 }, { "RUN0003.ECD  Nov 03, 26 10:40", 0xD62728 } };
    for (int i = 0; i < 2; ++i) {
        const CGraphTrace& trace = graph.GetTrace(i);
        EXPECT_EQ(trace.legend, expected[i].legend);
        EXPECT_EQ(trace.colour, expected[i].colour);
        EXPECT_EQ(trace.offset, 0.0f) << "aligned, not shifted, while the offset is off";
        ASSERT_NE(trace.source, nullptr);
        // The trace is the file's own signal on the shown one's time axis.
        EXPECT_EQ(trace.source->GetMaxTime(), shown.GetMaxTime());
        EXPECT_FLOAT_EQ(trace.source->GetData(1.0f), shown.GetData(1.0f));
    }
    EXPECT_TRUE(graph.GetNote().IsEmpty());
    EXPECT_TRUE(m_messages.empty());

    // Offset on: the n-th trace n steps up (signal span 40 mV: steps of 10 mV).
    overlay.SetOffset(true);
    overlay.Fill(graph, shown, b);
    EXPECT_EQ(overlay.GetOffsetStep(shown), 10.0f);
    EXPECT_EQ(graph.GetTrace(0).offset, 10.0f);
    EXPECT_EQ(graph.GetTrace(1).offset, 20.0f);
    EXPECT_EQ(graph.GetTrace(1).legend, "RUN0003.ECD  Nov 03, 26 10:40  (+20 mV)");
    EXPECT_EQ(graph.GetMainLegend(), "RUN0002.PID  Nov 03, 26 10:20");
}

TEST_F(AnalysisOverlayTest, ColoursStayWithTheirAnalysesAsTheSelectionChanges)
{
    const CString a = Write("A.PID", 1), b = Write("B.PID", 2), c = Write("C.PID", 3), d = Write("D.PID", 4);
    CAnalysisOverlay overlay;
    overlay.Select({ b, c, d }, a);
    ASSERT_EQ(overlay.GetCount(), 3);
    EXPECT_EQ(overlay.GetColour(2), CAnalysisOverlay::kPalette[2]);
    // B leaves: C and D keep theirs; B comes back in the free colour.
    overlay.Select({ c, d }, a);
    EXPECT_EQ(overlay.GetPath(0), c);
    EXPECT_EQ(overlay.GetColour(0), CAnalysisOverlay::kPalette[1]);
    EXPECT_EQ(overlay.GetColour(1), CAnalysisOverlay::kPalette[2]);
    overlay.Select({ b, c, d }, a);
    EXPECT_EQ(overlay.GetPath(0), b);
    EXPECT_EQ(overlay.GetColour(0), CAnalysisOverlay::kPalette[0]);
    // The shown analysis changing to one of them takes it out of the overlay.
    overlay.Select({ a, b, c, d }, c);
    ASSERT_EQ(overlay.GetCount(), 3);
    EXPECT_EQ(overlay.GetPath(0), a);
    EXPECT_EQ(overlay.GetColour(0), CAnalysisOverlay::kPalette[1]) << "the colour C left";
    // Nothing selected but the shown one: nothing drawn, no legend.
    overlay.Select({ c }, c);
    CGraphOverlay graph;
    CChromatogram shown = Shown(c);
    overlay.Fill(graph, shown, c);
    EXPECT_TRUE(graph.IsEmpty());
}

TEST_F(AnalysisOverlayTest, ALimitOfTracesAndFilesThatCannotBeRead)
{
    std::vector<CString> selected;
    const CString shown = Write("SHOWN.PID", 0);
    selected.push_back(shown);
    for (int i = 0; i < CAnalysisOverlay::kMaxTraces + 2; ++i)
        selected.push_back(Write(QuelFormat("R%02d.PID", i).c_str(), i));
    const CString damaged = m_dir.File("DAMAGED.PID");
    std::ofstream(damaged) << "Gravik  V 1.0 ";
    const CString missing = m_dir.File("MISSING.ECD");
    selected.insert(selected.begin() + 1, { damaged, missing });

    CAnalysisOverlay overlay;
    ASSERT_EQ(overlay.Select(selected, shown), CAnalysisOverlay::kMaxTraces);
    EXPECT_EQ(overlay.GetPath(0), m_dir.File("R00.PID"));
    EXPECT_EQ(overlay.GetLeftOut(), 2);
    CGraphOverlay graph;
    CChromatogram analysis = Shown(shown);
    overlay.Fill(graph, analysis, shown);
    EXPECT_EQ(graph.GetNote(), "2 more selected, not drawn");
    for (int i = 0; i < CAnalysisOverlay::kMaxTraces; ++i)
        for (int j = 0; j < i; ++j)
            EXPECT_NE(graph.GetTrace(i).colour, graph.GetTrace(j).colour) << i << " " << j;
    // The missing file was reported once, and is not asked for again while
    // it stays selected.
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "Could not open file: " + missing + "!");
    overlay.Select(selected, shown);
    EXPECT_EQ(m_messages.size(), 1u);
}

} // namespace
