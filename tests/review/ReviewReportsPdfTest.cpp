// The three review reports printed into PDF files on their worker threads
// and read back as text.

#include "ReviewPageFixture.h"
#include "print/PrinterDC.h"
#include "review/CompoundView.h"
#include "review/LogView.h"
#include "review/ReviewListCtrl.h"
#include "review/ReviewPrintJobs.h"

#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QProcess>
#include <QRegularExpression>

#include <memory>

namespace {

// Sends printing into a PDF file by naming it in an environment variable. The variable belongs to
// the whole process, so TearDown removes it, or later tests would print into this test's file.
class ReviewPdfTest : public ReviewPageTest
{
protected:
    void SetUp() override
    {
        ReviewPageTest::SetUp();
        m_pdf = m_out.File("report.pdf");
        qputenv(CPrinterDC::PdfVariable, QByteArray::fromStdString(m_pdf));
    }
    void TearDown() override
    {
        qunsetenv(CPrinterDC::PdfVariable);
        ReviewPageTest::TearDown();
    }
    // The PDF's text lines that are not empty, blanks collapsed.
    QStringList PdfLines()
    {
        // Needs the pdftotext program on the path; without it the wait fails and the list comes
        // back empty. The layout option keeps the cells of a table row on one line, and "-" sends
        // the text to standard output.
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"),
            { QStringLiteral("-layout"), QString::fromStdString(m_pdf), QStringLiteral("-") });
        EXPECT_TRUE(pdftotext.waitForFinished(30000));
        QStringList lines;
        for (const QString& line : QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                lines << line.simplified();
        return lines;
    }
    // The first line from from on that starts with start; blanks are
    // compared collapsed, as the text extraction gives them.
    static int IndexOf(const QStringList& lines, const QString& start, int from = 0)
    {
        // Returns -1 when nothing matches. Passing that -1 on as the next from starts again at the
        // top, so one missing line does not hide the ones after it; callers therefore check the
        // order of the results as well.
        const QString wanted = start.simplified();
        for (int i = std::max(0, from); i < lines.size(); ++i)
            if (lines[i].startsWith(wanted))
                return i;
        return -1;
    }

    TempDir m_out;
    std::string m_pdf;
};

TEST_F(ReviewPdfTest, LogAndAnalysisReports)
{
    ReviewAnalysis fields;
    fields.notes = "Upwind of the tank farm";
    fields.peaks = { { "Benzene", 1.25f, 30, 5, CPeak::kAlarm }, { "Toluene", 0.4f, 12, 2 } };
    ASSERT_TRUE(WriteReviewAnalysis(Data("A.PID"), fields));
    ASSERT_TRUE(WriteReviewVoc(Data("B.VOC"), 7.5f));
    // Created after the files are written, because the page takes its listing from the current
    // directory when it is set up.
    CLogView page;
    page.Create(nullptr, QRect(0, 0, 1000, 640), 335, nullptr);
    page.OnInitialUpdate();

    page.PrintLogReport();
    // Printing only starts a job here and returns. The PDF may be read only after WaitForAll has
    // answered true.
    EXPECT_EQ(page.GetPrintJobs()->GetRunningCount(), 1);
    ASSERT_TRUE(page.GetPrintJobs()->WaitForAll(30000));
    EXPECT_EQ(m_ui.busyCount, 1); // the wait cursor showed while it printed
    EXPECT_EQ(m_ui.busyDepth, 0);
    QStringList lines = PdfLines();
    const int title = IndexOf(lines, QStringLiteral("Orvane Log Report"));
    const int header = IndexOf(lines, QStringLiteral("Date and Time    Tag       Instrument Col Det Assay"), title);
    const int first = IndexOf(
        lines, QStringLiteral("Mar 05, 26 14:07      SITE1    PX-0042  A  PID            BTEX    2     ALARM"), header);
    const int alarm = IndexOf(lines, QStringLiteral("*** The compound Benzene caused the ALARM ***"), first);
    const int second = IndexOf(lines, QStringLiteral("Apr 02, 26 09:30       VOC1    PX-0042 TVOC PID"), alarm);
    // The reading line is printed for a TVOC entry without an alarm too: B.VOC has status 0.
    const int reading = IndexOf(lines, QStringLiteral("TVOC concentration 7.5 PPM"), second);
    EXPECT_TRUE(title >= 0 && header > title && first > header && alarm > first && second > alarm && reading > second)
        << lines.join('\n').toStdString();

    // Removed so that the next read cannot find the log report again if the analysis report is
    // never written.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(m_pdf)));
    page.PrintAnalysisReport();
    ASSERT_TRUE(page.GetPrintJobs()->WaitForAll(30000));
    lines = PdfLines();
    const int analysisTitle = IndexOf(lines, QStringLiteral("Orvane Analysis Report  - A.PID"));
    // A row of the peak table begins with its number, so this looks for peak 1 below the title.
    // The name itself is checked at the end, anywhere in the text.
    const int benzene = IndexOf(lines, QStringLiteral("1"), analysisTitle);
    const int notes = IndexOf(lines, QStringLiteral("Upwind of the tank farm"), analysisTitle);
    EXPECT_GE(analysisTitle, 0) << lines.join('\n').toStdString();
    EXPECT_GT(benzene, analysisTitle);
    EXPECT_GT(notes, analysisTitle);
    EXPECT_NE(lines.join('\n').indexOf(QStringLiteral("Benzene")), -1);
}

TEST_F(ReviewPdfTest, APeakTableIsKeptTogetherOrTakesItsHeadingOntoTheNextPage)
{
    // The pages of the report's text, each one's peak rows and whether a
    // heading comes before its first row.
    struct Page
    {
        int rows = 0;
        bool headedRows = true;
    };
    // Splits the text at form feeds, which pdftotext puts after each page, and keeps only pages
    // with peak rows. So the size of the result is the number of pages the table touches, not the
    // length of the report.
    auto pages = [this] {
        QProcess pdftotext;
        // In content order: the graph's labels stay out of the table's lines.
        pdftotext.start(QStringLiteral("pdftotext"),
            { QStringLiteral("-raw"), QString::fromStdString(m_pdf), QStringLiteral("-") });
        EXPECT_TRUE(pdftotext.waitForFinished(30000));
        std::vector<Page> out;
        static const QRegularExpression row(QStringLiteral("^\\d+ (Benzene|Toluene|Peak\\d+) "));
        for (const QString& text : QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'))) {
            Page page;
            // Starts as false on every page, so a heading on an earlier page does not count for
            // the rows of this one.
            bool heading = false;
            for (const QString& line : text.split(QLatin1Char('\n'))) {
                heading = heading || line.simplified().startsWith(QStringLiteral("# Name Conc"));
                if (row.match(line).hasMatch()) {
                    // Stays true only if each row so far had a heading above it; a single row
                    // before the heading makes the page fail.
                    page.headedRows = page.headedRows && heading;
                    ++page.rows;
                }
            }
            if (page.rows)
                out.push_back(page);
        }
        return out;
    };
    // Prints one analysis afresh under the same file name. An ASSERT in a lambda leaves only the
    // lambda, so the old PDF is removed first: after a failed print, pages() finds no rows and the
    // caller's check on the page count fails.
    auto print = [this](const ReviewAnalysis& fields) {
        ASSERT_TRUE(WriteReviewAnalysis(Data("A.PID"), fields));
        QFile::remove(QString::fromStdString(m_pdf));
        CLogView page;
        page.Create(nullptr, QRect(0, 0, 1000, 640), 335, nullptr);
        page.OnInitialUpdate();
        page.PrintAnalysisReport();
        ASSERT_TRUE(page.GetPrintJobs()->WaitForAll(30000));
    };

    // Five peaks after notes of any length: always on one page, under their
    // heading (the notes move the table past every place a page could end).
    for (int notes = 0; notes <= 16; notes += 2) {
        ReviewAnalysis five;
        for (int i = 0; i < notes; ++i)
            five.notes += "A line of field notes\r\n";
        five.peaks = { { "Benzene", 1, 30, 5 }, { "Toluene", 2, 12, 2 }, { "Peak3", 1, 3, 1 }, { "Peak4", 1, 3, 1 },
            { "Peak5", 1, 3, 1 } };
        print(five);
        const std::vector<Page> got = pages();
        // One page with rows means that the table was not split, even if the notes before it fill
        // other space.
        ASSERT_EQ(got.size(), 1u) << notes << " lines of notes";
        EXPECT_EQ(got[0].rows, 5);
        EXPECT_TRUE(got[0].headedRows);
    }

    // Ninety peaks go over pages: every page's rows have the heading above them.
    std::vector<std::string> names;
    for (int i = 0; i < 90; ++i)
        names.push_back("Peak" + std::to_string(i + 1));
    ReviewAnalysis many;
    // ReviewPeak keeps a bare pointer to the name. The pointers are taken only now that names is
    // complete, because a growing vector moves its strings and would leave earlier pointers
    // dangling; names must also outlive the print.
    for (const std::string& name : names)
        many.peaks.push_back({ name.c_str(), 1, 3, 1 });
    print(many);
    const std::vector<Page> got = pages();
    ASSERT_GE(got.size(), 2u);
    // The rows of all pages must add up to 90 again, so that no peak is lost or printed twice at a
    // page break.
    int rows = 0;
    for (const Page& page : got) {
        rows += page.rows;
        EXPECT_TRUE(page.headedRows);
    }
    EXPECT_EQ(rows, 90);
}

TEST_F(ReviewPdfTest, AnalysisReportGraphWithAnOverlayAndItsLegend)
{
    ReviewAnalysis fields;
    ASSERT_TRUE(WriteReviewAnalysis(Data("A.PID"), fields));
    fields.time = CQuelTime(2026, 1, 20, 9, 0, 0);
    ASSERT_TRUE(WriteReviewAnalysis(Data("B.PID"), fields));
    CLogView page;
    page.Create(nullptr, QRect(0, 0, 1000, 640), 335, nullptr);
    page.OnInitialUpdate();
    ReviewListCtrl* list = Listing(page);
    // Selects both rows. One analysis is the report's own and the other becomes the overlay, hence
    // a count of 1 for two selected rows.
    list->selectionModel()->select(QItemSelection(list->model()->index(0, 0), list->model()->index(1, 0)),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(page.GetOverlay().GetCount(), 1);
    page.PrintAnalysisReport();
    ASSERT_TRUE(page.GetPrintJobs()->WaitForAll(30000));
    const QStringList lines = PdfLines();
    const QString text = lines.join('\n');
    // The legend names each curve by file, date and time. The two analyses differ only in their
    // time, so both entries have to be there with their own.
    EXPECT_NE(text.indexOf(QStringLiteral("A.PID Mar 05, 26 14:07")), -1) << text.toStdString();
    EXPECT_NE(text.indexOf(QStringLiteral("B.PID Jan 20, 26 09:00")), -1);
}

TEST_F(ReviewPdfTest, CompoundReport)
{
    ReviewAnalysis fields;
    fields.peaks = { { "Benzene", 0.5f, 20, 4 } };
    ASSERT_TRUE(WriteReviewAnalysis(Data("1.PID"), fields));
    fields.time = CQuelTime(2026, 3, 6, 10, 0, 0);
    fields.peaks = { { "Benzene", 3, 90, 8 } };
    ASSERT_TRUE(WriteReviewAnalysis(Data("2.PID"), fields));
    CCompoundView page;
    page.Create(nullptr, QRect(0, 0, 1000, 640), 336, nullptr);
    page.OnInitialUpdate();
    // Stopped so that no tick of the page's timer falls between the steps below, which the test
    // takes by hand.
    page.GetTimer().stop();
    // Marks the entries directly and not through the list, so BuildCompoundList has to follow to
    // collect the names from the selected files. Only then can ChooseCompound fill the rows that
    // the report prints.
    for (LogListEntry& entry : page.GetFiles().Entries())
        entry.selected = 1;
    page.BuildCompoundList();
    page.ChooseCompound("Benzene");
    ASSERT_EQ(page.GetRows().size(), 2u);
    page.PrintReport();
    ASSERT_TRUE(page.GetPrintJobs()->WaitForAll(30000));
    const QStringList lines = PdfLines();
    const int title = IndexOf(lines, QStringLiteral("Orvane Compound Report - Benzene"));
    const int header = IndexOf(
        lines, QStringLiteral("Date and Time        Tag       Conc    Height    Area    Col Det   Status"), title);
    // The rows follow the order of the files. 0.5 ppm is printed as 500 PPB and 3 ppm as 3.00 PPM,
    // as in the page's list.
    const int first = IndexOf(
        lines, QStringLiteral("Mar 05, 26 14:07      SITE1    500 PPB    4.000     20.0  A  PID Sample"), header);
    const int second = IndexOf(
        lines, QStringLiteral("Mar 06, 26 10:00      SITE1   3.00 PPM    8.000     90.0  A  PID Sample"), first);
    EXPECT_TRUE(title >= 0 && header > title && first > header && second > first) << lines.join('\n').toStdString();
}

TEST_F(ReviewPdfTest, AReportThatCannotBePrintedSaysSoOnItsPage)
{
    const std::string missing = m_out.File("no/such/dir/x.pdf");
    // Takes the place of the path from SetUp; the directory in it does not exist, so the file
    // cannot be created. It is set before any page prints.
    qputenv(CPrinterDC::PdfVariable, QByteArray::fromStdString(missing));
    ReviewAnalysis fields;
    fields.peaks = { { "Benzene", 0.5f, 20, 4 } };
    ASSERT_TRUE(WriteReviewAnalysis(Data("1.PID"), fields));
    QStringList said;
    // Collects what a page reports in its status line. The connection holds a reference to said,
    // which is declared before both pages and so outlives them.
    auto listen = [&](CQuelFormView& page) {
        QObject::connect(&page, &CQuelFormView::StatusMessage, [&](const QString& text) { said << text; });
    };
    // The text after the last colon is left open, as the checks use startsWith; only the report's
    // name and the path are pinned.
    const QString why = QStringLiteral(" could not be printed: cannot write %1: ").arg(QString::fromStdString(missing));

    CLogView log;
    log.Create(nullptr, QRect(0, 0, 1000, 640), 335, nullptr);
    log.OnInitialUpdate();
    listen(log);
    log.PrintLogReport();
    // Each job is waited for before the next one starts, which fixes the order of the messages
    // checked at the end.
    ASSERT_TRUE(log.GetPrintJobs()->WaitForAll(30000));
    log.PrintAnalysisReport();
    ASSERT_TRUE(log.GetPrintJobs()->WaitForAll(30000));

    CCompoundView compounds;
    compounds.Create(nullptr, QRect(0, 0, 1000, 640), 336, nullptr);
    compounds.OnInitialUpdate();
    compounds.GetTimer().stop();
    listen(compounds);
    for (LogListEntry& entry : compounds.GetFiles().Entries())
        entry.selected = 1;
    compounds.BuildCompoundList();
    compounds.ChooseCompound("Benzene");
    compounds.PrintReport();
    ASSERT_TRUE(compounds.GetPrintJobs()->WaitForAll(30000));

    ASSERT_EQ(said.size(), 3) << said.join('\n').toStdString();
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("The log report") + why)) << said[0].toStdString();
    EXPECT_TRUE(said[1].startsWith(QStringLiteral("The analysis report") + why)) << said[1].toStdString();
    EXPECT_TRUE(said[2].startsWith(QStringLiteral("The compound report") + why)) << said[2].toStdString();
    // A failed job must give the wait cursor back as well.
    EXPECT_EQ(m_ui.busyDepth, 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(missing)));
}

} // namespace
