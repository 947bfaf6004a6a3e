/*
 * Draws the laid-out lines with a QPainter on a QPrinter, which feeds a printer or writes a PDF.
 * Start picks the destination and creates the Job that the other methods share through m_job; it
 * is null between jobs. Painting begins only with the first page: output goes through EnsurePage,
 * which calls BeginPage when no page is open or the space is used up. Ending a page only clears
 * pageOpen, and the next output starts the new one. Stop ends painting and moves a finished PDF to
 * its target.
 */
#include "print/PrinterDC.h"

#include "qttext/QtText.h"
#include "quelio/AtomicFile.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

using QtText::ToQString;

// All state of one print job, from Start to Stop. The printer is declared before the painter so
// that it is destroyed after it, as a QPainter must not outlive the device it paints on. Lengths
// are in printer dots; y is the top of the next line, measured from the top of the printable area.
struct CPrinterDC::Job
{
    std::unique_ptr<QPrinter> printer;
    QPainter painter;
    QString pdfTarget; // final PDF path, empty when printing to a printer
    // The file QPrinter writes, in a directory only the user can enter (no
    // other user can put a link in its place); Stop stores it as pdfTarget.
    std::unique_ptr<QTemporaryDir> pdfTempDir;
    QString pdfTemp;
    QFont normalFont;
    QFont boldFont;
    double charWidth = 0; // dots
    double lineHeight = 0; // dots
    double ascent = 0; // dots
    double underlinePos = 0; // dots below the baseline
    double underlineWidth = 1; // dots
    int pageWidth = 0; // dots
    int pageHeight = 0; // dots
    double y = 0; // dots
    int pageNumber = 0;
    bool pageOpen = false;
    bool failed = false; // painting could not start; the job prints nothing more

    // Font metrics for the printer's resolution, not the screen's, and the page size.
    void Measure()
    {
        QFontMetricsF metrics(normalFont, printer.get());
        // One digit stands for all characters, which holds because the report font has a fixed
        // pitch.
        charWidth = metrics.horizontalAdvance(QLatin1Char('0'));
        lineHeight = metrics.lineSpacing();
        ascent = metrics.ascent();
        // The underline is at least one dot thick and lies at least its own thickness below the
        // baseline, so it neither vanishes nor touches the baseline when the font reports tiny
        // values.
        underlineWidth = std::max(1.0, metrics.lineWidth());
        underlinePos = std::max(metrics.underlinePos(), underlineWidth);
        pageWidth = printer->width();
        pageHeight = printer->height();
    }

    ~Job()
    {
        if (painter.isActive())
            painter.end();
    }
};

namespace {

Q_LOGGING_CATEGORY(lcPrint, "orvane.print", QtWarningMsg)

constexpr double MarginMm = 15.0;
constexpr double FontPoints = 9.0;

// Columns are placed as column times charWidth, so the font must be monospaced; the style hint
// asks for a replacement of that sort where the named family is not installed. Kerning is off
// because it would shift letters away from the column grid.
QFont ReportFont(bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSizeF(FontPoints);
    font.setBold(bold);
    font.setKerning(false);
    return font;
}

// Shows the print dialog on the GUI thread; true when the user chose a printer.
bool ChoosePrinter(QPrinter* printer)
{
    // QPrintDialog is a widget and needs a QApplication; a plain QGuiApplication is not enough.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return false;
    bool accepted = false;
    auto ask = [&] {
        QPrintDialog dialog(printer);
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize
            | QAbstractPrintDialog::PrintCollateCopies);
        accepted = dialog.exec() == QDialog::Accepted;
    };
    // A blocking queued call to the caller's own thread would deadlock, so the GUI thread runs the
    // dialog directly. From another thread the call waits for the dialog to close, which keeps the
    // captured references valid; the GUI thread must be running its event loop meanwhile.
    if (QThread::currentThread() == app->thread())
        ask();
    else
        QMetaObject::invokeMethod(app, ask, Qt::BlockingQueuedConnection);
    return accepted;
}

} // namespace

CPrinterDC::CPrinterDC() = default;

CPrinterDC::~CPrinterDC()
{
    // An open job is finished, not thrown away: its pages go to the printer, or its PDF to the
    // target.
    Stop();
}

// Records the reason for the caller and in the log. It returns 0 so that a failing method can end
// with "return Fail(...)".
int CPrinterDC::Fail(const CString& reason)
{
    m_error = reason;
    qCWarning(lcPrint).noquote() << "print job" << (m_title.IsEmpty() ? QStringLiteral("Orvane") : ToQString(m_title))
                                 << "failed:" << ToQString(reason);
    return 0;
}

// Opens a job and returns 1, or returns 0 with m_error set. A cancelled dialog returns 0 with
// m_error empty, which is how a caller tells it from a failure. A PDF path in the environment
// takes precedence over askUser, so no dialog appears then.
int CPrinterDC::Start(int askUser)
{
    m_error.clear();
    if (m_job)
        return Fail("a print job is already open");
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return Fail("no graphical session to print from"); // fonts and painting need it

    // The job stays local until everything has succeeded; an early return destroys it and leaves
    // m_job null, so Start can be called again.
    auto job = std::make_unique<Job>();
    job->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrinter& printer = *job->printer;
    printer.setPageMargins(QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm), QPageLayout::Millimeter);

    const QString pdfPath = qEnvironmentVariable(PdfVariable);
    if (!pdfPath.isEmpty()) {
        const QFileInfo target(pdfPath);
        const QFileInfo directory(target.absolutePath());
        // Checked before any painting, so that a hopeless target is reported at once and not after
        // the whole report has been laid out.
        if (!directory.isDir() || !directory.isWritable())
            return Fail(QuelFormat("cannot write %s: %s", target.absoluteFilePath().toStdString().c_str(),
                directory.isDir() ? "Permission denied" : "No such file or directory"));
        job->pdfTempDir = std::make_unique<QTemporaryDir>();
        if (!job->pdfTempDir->isValid())
            return Fail(QuelFormat(
                "cannot make a temporary directory: %s", job->pdfTempDir->errorString().toStdString().c_str()));
        job->pdfTemp = job->pdfTempDir->filePath(QStringLiteral("print.pdf"));
        job->pdfTarget = target.absoluteFilePath();
        printer.setOutputFileName(job->pdfTemp);
        printer.setOutputFormat(QPrinter::PdfFormat);
    } else if (askUser) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return Fail("the print dialog needs the program's windows");
        if (!ChoosePrinter(&printer))
            return 0; // cancelled: no failure
    } else {
        const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
        if (defaultPrinter.isNull())
            return Fail("no printer is set up");
        printer.setPrinterName(defaultPrinter.printerName());
    }
    if (!printer.isValid()) {
        if (!job->pdfTemp.isEmpty())
            QFile::remove(job->pdfTemp);
        return Fail(QuelFormat("the printer %s cannot be used", printer.printerName().toStdString().c_str()));
    }

    job->normalFont = ReportFont(false);
    job->boldFont = ReportFont(true);
    // Measured here already, so that the page size and the line height can be asked for before the
    // first page is begun.
    job->Measure();
    m_job = std::move(job);
    return 1;
}

// Needs an open job. It starts the next page whatever the state of the current one, resets y, and
// draws the title line and the continued heading.
int CPrinterDC::BeginPage()
{
    Job& job = *m_job;
    if (job.failed)
        return 0;
    // QPainter::begin opens the first page itself; newPage is called only from the second page on,
    // or the report would start with a blank sheet.
    if (!job.painter.isActive()) {
        job.printer->setDocName(m_title.IsEmpty() ? QStringLiteral("Orvane") : ToQString(m_title));
        if (!job.painter.begin(job.printer.get())) {
            // The failure sticks: EnsurePage and BeginPage return 0 from now on, and Stop reports
            // the job as failed.
            job.failed = true;
            return 0;
        }
        job.Measure();
        job.pageNumber = 1;
    } else {
        if (!job.printer->newPage()) {
            job.failed = true;
            return 0;
        }
        ++job.pageNumber;
    }
    job.pageOpen = true;
    job.y = 0;

    if (!m_title.IsEmpty()) {
        QPainter& painter = job.painter;
        painter.setPen(Qt::black);
        painter.setFont(job.boldFont);
        painter.drawText(QPointF(0, job.ascent), ToQString(m_title));
        painter.setFont(job.normalFont);
        const QString page = QStringLiteral("Page %1").arg(job.pageNumber);
        // Right-aligned by counting characters: with a page 4000 dots wide and characters of 50,
        // "Page 12" has 7 characters and starts at 4000 - 350 = 3650.
        painter.drawText(QPointF(job.pageWidth - page.size() * job.charWidth, job.ascent), page);
        job.y = 1.5 * job.lineHeight;
    }
    // A table that goes on: its heading first (its own lines fit on the
    // fresh page, so they start no page of their own).
    if (m_heading && !m_inHeading) {
        // The heading prints through OutputLine and so may come back here. Without the flag, a
        // heading that overflows its page would call itself again on each new page without end.
        m_inHeading = true;
        // A copy is called, because the heading may itself call SetContinuedHeading and replace
        // the function while it runs.
        const std::function<void()> heading = m_heading;
        heading();
        m_inHeading = false;
    }
    return 1;
}

void CPrinterDC::KeepLinesTogether(int lines)
{
    if (!m_job || m_job->failed || !m_job->pageOpen || lines <= 0)
        return;
    const double needed = lines * m_job->lineHeight;
    const double top = m_title.IsEmpty() ? 0.0 : 1.5 * m_job->lineHeight;
    // Breaks the page only if the lines do not fit here but would fit below the title of a fresh
    // page. With a page height of 1000, lines of 100, no title and y at 800, 3 lines give 1100 and
    // move to a new page; 12 lines need 1200, fit on no page, and simply run on from here.
    if (m_job->y + needed > m_job->pageHeight && top + needed <= m_job->pageHeight)
        m_job->pageOpen = false; // the next line begins a new page
}

// The heading is printed on each page begun while it is set, even the job's first, so a table sets
// it after its own first heading. An empty function turns it off.
void CPrinterDC::SetContinuedHeading(std::function<void()> heading)
{
    m_heading = std::move(heading);
}

// Makes sure a page is open with room for height dots below the Y position.
int CPrinterDC::EnsurePage(double height)
{
    if (!m_job || m_job->failed)
        return 0;
    if (!m_job->pageOpen)
        return BeginPage();
    // A line ending exactly at the bottom still fits: 900 + 100 on a page of 1000 stays, 901 + 100
    // does not. The test for y > 0 lets something taller than the page print at the very top
    // instead of leaving an empty page behind.
    if (m_job->y + height > m_job->pageHeight && m_job->y > 0) {
        m_job->pageOpen = false;
        return BeginPage();
    }
    return 1;
}

// Begins the page at once, even if the current one is empty: two calls in a row leave a blank
// page. EndPage only marks the page as finished, so repeating it adds none.
int CPrinterDC::StartNewPage()
{
    if (!m_job)
        return 0;
    m_job->pageOpen = false;
    return BeginPage();
}

int CPrinterDC::EndPage()
{
    if (!m_job)
        return 0;
    m_job->pageOpen = false;
    return 1;
}

int CPrinterDC::Stop()
{
    if (!m_job)
        return 0;
    m_error.clear();
    // Taken out of m_job first, so the job is over whatever happens below and Start can open
    // another.
    std::unique_ptr<Job> job = std::move(m_job);
    bool ok = !job->failed;
    const bool printed = job->painter.isActive();
    // end() stands before ok so that it runs after an earlier failure too; the painter has to end
    // before the printer is destroyed.
    if (printed)
        ok = job->painter.end() && ok;
    // Destroyed before the temporary file is read, so that the printer has finished with it.
    job->printer.reset();
    if (!ok) {
        if (!job->pdfTemp.isEmpty())
            QFile::remove(job->pdfTemp);
        return Fail("the printer did not take the report");
    }
    if (!job->pdfTemp.isEmpty()) {
        // The finished document replaces the target through the one atomic
        // replace of every written file (mode kept, a link written through,
        // a device or directory refused).
        if (printed) {
            // Skipped when nothing was painted: such a job leaves an existing target as it is and
            // still returns 1.
            QFile temp(job->pdfTemp);
            ok = temp.open(QIODevice::ReadOnly);
            const QByteArray pdf = ok ? temp.readAll() : QByteArray();
            // WriteWhole runs only if the temporary file could be opened; otherwise the empty
            // array would replace the target.
            ok = ok
                && CAtomicFile::WriteWhole(
                    QFile::encodeName(job->pdfTarget).constData(), pdf.constData(), static_cast<size_t>(pdf.size()));
        }
        QFile::remove(job->pdfTemp);
        if (!ok)
            return Fail(QuelFormat("cannot write %s", job->pdfTarget.toStdString().c_str()));
    }
    return 1;
}

// The document name is taken when the first page begins; a title set later changes only the title
// line of the pages that follow.
void CPrinterDC::SetTitle(const CString& title)
{
    m_title = title;
}

int CPrinterDC::GetPageWidth() const
{
    return m_job ? m_job->pageWidth : 0;
}

int CPrinterDC::GetPageHeight() const
{
    return m_job ? m_job->pageHeight : 0;
}

int CPrinterDC::GetYPosition() const
{
    return m_job ? static_cast<int>(std::lround(m_job->y)) : 0;
}

// Works on the open page only, since BeginPage sets y back to the top. A position too low for
// another line makes the next line start a new page.
void CPrinterDC::SetYPosition(int y)
{
    if (m_job)
        m_job->y = std::max(0, y);
}

int CPrinterDC::GetLineHeight() const
{
    return m_job ? static_cast<int>(std::lround(m_job->lineHeight)) : 0;
}

int CPrinterDC::GetCharWidth() const
{
    return m_job ? static_cast<int>(std::lround(m_job->charWidth)) : 0;
}

int CPrinterDC::GetPageNumber() const
{
    return m_job ? m_job->pageNumber : 0;
}

// Opens a page if none is open, so a drawing can be the first thing in a report. The painter
// belongs to the job and is gone after Stop. Drawing does not move y; the caller does that with
// SetYPosition.
QPainter* CPrinterDC::GetPainter()
{
    if (!EnsurePage(0))
        return nullptr;
    return &m_job->painter;
}

int CPrinterDC::IsPrinting() const
{
    return m_job ? 1 : 0;
}

int CPrinterDC::BlankLines(float lines)
{
    if (!EnsurePage(0))
        return 0;
    const double wanted = std::clamp(static_cast<double>(lines), 0.0, static_cast<double>(MaxBlankLines));
    // A NaN in y would make each later comparison with the page height false, and no line would
    // start a new page again. Otherwise 2.5 lines of 100 dots add 250; blanks that run past the
    // bottom are not carried over to the next page.
    if (!std::isnan(wanted))
        m_job->y += wanted * m_job->lineHeight;
    return 1;
}

int CPrinterDC::OutputLine(int column, const CString& text, LineStyle style)
{
    // Room is made before job.y is read, because a new page changes it.
    if (!EnsurePage(m_job ? m_job->lineHeight : 0))
        return 0;
    Job& job = *m_job;
    QPainter& painter = job.painter;
    const double x = column * job.charWidth;
    const double baseline = job.y + job.ascent;
    // Save and restore keep this line's pen and font from leaking into drawing done through
    // GetPainter.
    painter.save();
    painter.setPen(Qt::black);
    painter.setFont(style == LineStyle::Bold ? job.boldFont : job.normalFont);
    painter.drawText(QPointF(x, baseline), ToQString(text));
    // A line starting beyond the right edge would get a negative width, so it has no underline.
    // With characters of 50 dots and a page of 4000, 20 characters at column 70 start at 3500, and
    // the underline is cut from 1000 to 500.
    if (style == LineStyle::Underlined && !text.IsEmpty() && x < job.pageWidth) {
        // Trailing blanks may carry the underline past the printable width; it stops there.
        const double width = std::min(TextColumns(text) * job.charWidth, job.pageWidth - x);
        painter.fillRect(QRectF(x, baseline + job.underlinePos, width, job.underlineWidth), Qt::black);
    }
    painter.restore();
    job.y += job.lineHeight;
    return 1;
}
