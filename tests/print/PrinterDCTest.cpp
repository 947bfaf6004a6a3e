#include "print/PrinterDC.h"
#include "SecondUserRace.h"
#include "TempDir.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include "QtTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

// Points ORVANE_PRINT_PDF at a file of a temporary directory while in scope.
class PdfTarget
{
public:
    PdfTarget()
        : m_file(m_dir.File("report.pdf"))
    {
        setenv(CPrinterDC::PdfVariable, m_file.c_str(), 1);
    }
    ~PdfTarget() { unsetenv(CPrinterDC::PdfVariable); }
    const std::string& File() const { return m_file; }
    const TempDir& Dir() const { return m_dir; }

private:
    TempDir m_dir;
    std::string m_file;
};

// Runs a poppler tool and returns its standard output; fails the test when it cannot run.
std::string RunTool(const QString& tool, const QStringList& arguments)
{
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
        ADD_FAILURE() << tool.toStdString() << " not found: install poppler-utils";
        return {};
    }
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput().toStdString();
}

std::string PdfText(const std::string& file)
{
    return RunTool("pdftotext", { "-layout", QString::fromStdString(file), "-" });
}

// True when some occurrence of left is followed by at least minBlanks blanks and then right.
bool Spaced(const std::string& text, const std::string& left, const std::string& right, size_t minBlanks)
{
    for (size_t at = text.find(left); at != std::string::npos; at = text.find(left, at + 1)) {
        const size_t end = at + left.size();
        const size_t next = text.find_first_not_of(' ', end);
        if (next != std::string::npos && next - end >= minBlanks && text.compare(next, right.size(), right) == 0)
            return true;
    }
    return false;
}

// Blanks before the first occurrence of word on its line.
size_t LeadingBlanks(const std::string& text, const std::string& word)
{
    const size_t at = text.find(word);
    const size_t lineStart = text.rfind('\n', at);
    return at == std::string::npos ? 0 : at - (lineStart == std::string::npos ? 0 : lineStart + 1);
}

// Runs body on a worker thread, as the reports do.
template<class Body> void OnWorkerThread(Body body)
{
    std::thread worker(body);
    worker.join();
}

TEST(PrinterDC, PrintsAMultiPagePdfWhoseTextReadsBackInOrder)
{
    PdfTarget pdf;
    int pages = 0;
    OnWorkerThread([&] {
        CPrinterDC printer;
        ASSERT_NE(printer.Start(1), 0);
        printer.SetTitle("Orvane Log Report");
        ASSERT_EQ(printer.StartNewPage(), 1);

        // A drawing in the top part of the first page, as graphs are printed.
        QPainter* painter = printer.GetPainter();
        ASSERT_NE(painter, nullptr);
        const QRect graph(0, printer.GetYPosition(), printer.GetPageWidth(), printer.GetPageHeight() / 4);
        painter->drawRect(graph);
        painter->drawText(graph, Qt::AlignCenter, "GRAPH AREA");
        printer.SetYPosition(graph.bottom());
        printer.BlankLines(1.5f);

        printer.SetLeftMargin(5);
        printer.PrintBoldLine(0, "RESULTS:\n");
        printer.PrintLine(5, "Instrument\t%-20s\n", "Peregrix-7");
        printer.PrintUnderLine(0, CString("Date and Time    Tag       Status        "));
        printer.PrintLine(10, CString("deeply indented"));
        printer.AddTab(30);
        printer.PrintLine(0, "Name\tValue 100%%\n");
        printer.RemoveAllTabs();
        for (int i = 1; i <= 200; ++i)
            printer.PrintLine(5, "Line %03d of the listing\n", i);
        pages = printer.GetPageNumber();
        printer.EndPage();
        EXPECT_EQ(printer.Stop(), 1);
    });
    ASSERT_GE(pages, 3);
    ASSERT_TRUE(std::filesystem::exists(pdf.File()));

    const std::string text = PdfText(pdf.File());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), pages);
    // Title and page number head every page.
    for (int page = 1; page <= pages; ++page)
        EXPECT_TRUE(Spaced(text, "Orvane Log Report", "Page " + std::to_string(page) + "\n", 1)) << page;

    size_t at = 0;
    for (const char* expected : { "GRAPH AREA", "RESULTS:", "Instrument", "Peregrix-7", "Date and Time    Tag",
             "deeply indented", "Name", "Value 100%" }) {
        const size_t found = text.find(expected, at);
        ASSERT_NE(found, std::string::npos) << expected;
        at = found;
    }
    for (int i = 1; i <= 200; ++i) {
        char line[40];
        std::snprintf(line, sizeof line, "Line %03d of the listing", i);
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found;
    }

    // Columns: the tab leaves a wide gap, the indent shifts the line right of the margin.
    EXPECT_TRUE(Spaced(text, "Name", "Value 100%", 20));
    EXPECT_TRUE(Spaced(text, "Instrument", "Peregrix-7", 5));
    EXPECT_GE(LeadingBlanks(text, "deeply indented"), LeadingBlanks(text, "RESULTS:") + 8);

    const std::string fonts = RunTool("pdffonts", { QString::fromStdString(pdf.File()) });
    EXPECT_NE(fonts.find("DejaVuSansMono-Bold"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("DejaVuSansMono "), std::string::npos) << fonts;
}

// The longest run of dark pixels in any row of the first page.
int LongestDarkRun(const std::string& pdfFile, const TempDir& dir)
{
    const std::string prefix = dir.File("page");
    RunTool("pdftoppm",
        { "-r", "72", "-gray", "-png", "-f", "1", "-l", "1", "-singlefile", QString::fromStdString(pdfFile),
            QString::fromStdString(prefix) });
    QImage image(QString::fromStdString(prefix + ".png"));
    int longest = 0;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            run = qGray(image.pixel(x, y)) < 128 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

TEST(PrinterDC, UnderlinedLineIsUnderlinedAcrossItsTrailingBlanks)
{
    // 30 columns of 9 pt fixed-pitch text are about 160 pixels at 72 dpi; no glyph
    // run comes near that without an underline.
    for (bool underlined : { true, false }) {
        PdfTarget pdf;
        {
            CPrinterDC printer;
            ASSERT_NE(printer.Start(1), 0);
            printer.StartNewPage();
            const CString text("Date and Time                 ");
            if (underlined)
                printer.PrintUnderLine(5, text);
            else
                printer.PrintLine(5, text);
            printer.EndPage();
            ASSERT_EQ(printer.Stop(), 1);
        }
        const int run = LongestDarkRun(pdf.File(), pdf.Dir());
        if (underlined)
            EXPECT_GE(run, 150);
        else
            EXPECT_LT(run, 40);
    }
}

TEST(PrinterDC, PositionsAdvanceByLinesAndFullPagesBreak)
{
    PdfTarget pdf;
    OnWorkerThread([&] {
        CPrinterDC printer;
        ASSERT_NE(printer.Start(1), 0);
        EXPECT_EQ(printer.IsPrinting(), 1);
        EXPECT_GT(printer.GetPageHeight(), printer.GetPageWidth());
        EXPECT_GT(printer.GetPageWidth(), 90 * printer.GetCharWidth()); // a report line fits
        printer.StartNewPage();
        EXPECT_EQ(printer.GetPageNumber(), 1);
        EXPECT_EQ(printer.GetYPosition(), 0); // no title, no heading
        const int line = printer.GetLineHeight();
        ASSERT_GT(line, 0);

        const std::pair<float, double> advances[] = { { 0.5f, 0.5 }, { 1.0f, 1.0 }, { 1.5f, 1.5 }, { 2.0f, 2.0 } };
        for (const auto& [lines, expected] : advances) {
            const int before = printer.GetYPosition();
            EXPECT_EQ(printer.BlankLines(lines), 1);
            EXPECT_NEAR(printer.GetYPosition() - before, expected * line, 1.0) << lines;
        }
        const int before = printer.GetYPosition();
        printer.PrintLine(0, "one\ntwo\n");
        EXPECT_NEAR(printer.GetYPosition() - before, 2 * line, 1.0);

        // A line that would cross the bottom edge goes to the top of a new page.
        printer.SetYPosition(printer.GetPageHeight() - line / 2);
        EXPECT_EQ(printer.PrintLine(0, "next page"), 1);
        EXPECT_EQ(printer.GetPageNumber(), 2);
        EXPECT_NEAR(printer.GetYPosition(), line, 1.0);

        // After the caller ends a page, the next line opens another one.
        printer.EndPage();
        printer.PrintLine(0, "third page");
        EXPECT_EQ(printer.GetPageNumber(), 3);
        EXPECT_EQ(printer.Start(1), 0); // one job at a time
        EXPECT_EQ(printer.Stop(), 1);
        EXPECT_EQ(printer.IsPrinting(), 0);
    });
    const std::string text = PdfText(pdf.File());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3);
    EXPECT_LT(text.find("two"), text.find("next page"));
}

TEST(PrinterDC, WithoutAJobNothingPrints)
{
    CPrinterDC printer;
    EXPECT_EQ(printer.IsPrinting(), 0);
    EXPECT_EQ(printer.PrintLine(0, "x"), 0);
    EXPECT_EQ(printer.BlankLines(1.0f), 0);
    EXPECT_EQ(printer.StartNewPage(), 0);
    EXPECT_EQ(printer.GetPainter(), nullptr);
    EXPECT_EQ(printer.Stop(), 0);

    // A PDF path in a missing directory opens no job, leaves no file and
    // says why, naming the file.
    TempDir dir;
    const std::string file = dir.File("missing/report.pdf");
    setenv(CPrinterDC::PdfVariable, file.c_str(), 1);
    EXPECT_EQ(printer.Start(1), 0);
    unsetenv(CPrinterDC::PdfVariable);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "missing"));
    EXPECT_NE(printer.GetError().find("cannot write " + file), std::string::npos) << printer.GetError();
}

TEST(PrinterDC, AReportThatCannotBeWrittenFailsAndSaysWhy)
{
    // The target is a directory: the job opens and prints, the file cannot
    // take its place.
    TempDir dir;
    const std::string target = dir.File("report.pdf");
    std::filesystem::create_directory(target);
    setenv(CPrinterDC::PdfVariable, target.c_str(), 1);
    CPrinterDC printer;
    ASSERT_NE(printer.Start(1), 0);
    EXPECT_TRUE(printer.GetError().IsEmpty());
    printer.PrintLine(0, "one line");
    EXPECT_EQ(printer.Stop(), 0);
    unsetenv(CPrinterDC::PdfVariable);
    EXPECT_EQ(printer.GetError(), "cannot write " + target);
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary file left";
}

// A second user swapping every new name in a directory everyone can write
// for a link to a private file: the PDF never goes through the link, and a
// print reported as done left the document in place.
TEST(PrinterDC, APdfInADirectoryOthersCanWriteIsNeverRedirected)
{
    SecondUserRace race;
    if (!race.Skipped().empty())
        GTEST_SKIP() << race.Skipped();
    auto print = [](const std::string& path) {
        setenv(CPrinterDC::PdfVariable, path.c_str(), 1);
        CPrinterDC printer;
        bool done = printer.Start(1) != 0;
        if (done) {
            printer.StartNewPage();
            printer.PrintLine(0, "Raced report");
            printer.EndPage();
            done = printer.Stop() == 1;
        }
        unsetenv(CPrinterDC::PdfVariable);
        return done;
    };
    const RaceCounts counts
        = race.Run("report.pdf", 20, print, [](const std::string& bytes) { return bytes.rfind("%PDF-", 0) == 0; });
    std::printf("PDF print: saves %d  stored %d  swaps %d  victims overwritten %d  wrong %d  links followed %d\n",
        counts.saves, counts.done, counts.swaps, counts.victimsOverwritten, counts.wrongDestinations,
        counts.linksFollowed);
    EXPECT_EQ(counts.victimsOverwritten, 0);
    EXPECT_EQ(counts.wrongDestinations, 0);
    EXPECT_EQ(counts.linksFollowed, 0);
    EXPECT_GT(counts.done, counts.saves / 2);
}

TEST(PrinterDC, JobWithoutPagesLeavesNoFileBehind)
{
    PdfTarget pdf;
    {
        CPrinterDC printer;
        ASSERT_NE(printer.Start(1), 0);
        EXPECT_EQ(printer.Stop(), 1);
    }
    EXPECT_TRUE(std::filesystem::is_empty(pdf.Dir().Path()));
}

} // namespace

int main(int argc, char** argv)
{
    // Listing the tests at build time runs without a display, too.
    PrepareQtTestEnvironment();
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
