#pragma once
// CPrinterDC: prints reports on a printer the user chooses, or into a PDF file.
//
// A job: Start, SetTitle, StartNewPage, lines and drawings, EndPage, Stop.
// Start(1) shows the system print dialog (on the GUI thread, also when Start
// runs on a worker thread) and opens the job on the chosen printer; Start(0)
// uses the default printer without asking. When the environment variable
// ORVANE_PRINT_PDF names a path, every job is printed into that PDF file
// instead, without any dialog (tests and headless use); the file is written
// under a temporary name beside it and renamed into place by Stop.
//
// A QGuiApplication must exist (Start fails without one; the print dialog
// needs a QApplication). One printer object belongs to one thread: it may be
// created and used on a worker thread, one thread per object. While Start(1)
// waits for the dialog, the GUI thread must be running its event loop.
//
// Page: A4 or Letter as the printer gives, 15 mm margins. Coordinates (page
// width and height, Y position, the painter's) are device dots of the printable
// area, origin at its top left. Text is set in DejaVu Sans Mono 9 pt (a
// fixed-pitch font, so that character columns line up; bold lines use its bold
// face at the same widths); a column is one character width, column 0 is the
// left edge of the printable area. Underlined lines are underlined across
// their whole text, trailing blanks included, up to the right edge of the
// printable area. When SetTitle gave a title, each page starts with the title
// in bold on the left and "Page N" on the right, then half a blank line. A
// line that does not fit below the Y position starts a new page by itself; so
// does a line or drawing after EndPage.

#include "print/LinePrinter.h"

#include <functional>
#include <memory>

class QPainter;

class CPrinterDC : public CLinePrinter
{
public:
    CPrinterDC();
    ~CPrinterDC() override; // stops an open job
    CPrinterDC(const CPrinterDC&) = delete;
    CPrinterDC& operator=(const CPrinterDC&) = delete;

    // Opens a job (see above); nonzero on success, 0 when no job was opened
    // (dialog cancelled, no printer, no QGuiApplication, PDF file not writable,
    // or a job already open).
    int Start(int askUser);
    // Why the last Start or Stop failed ("cannot write /x/r.pdf: No such file
    // or directory"); empty after a success and after a cancelled print
    // dialog, which is no failure. Each failure is also logged as a warning
    // of the category "orvane.print".
    const CString& GetError() const { return m_error; }
    // Ends the current page, if any, and begins the next one.
    int StartNewPage();
    // Ends the current page; the next line, drawing or StartNewPage begins a new one.
    int EndPage();
    // Ends the job and hands it to the printer (or completes the PDF file); 1 on success.
    int Stop();
    // The job's document name and the page heading; give it before the first page.
    void SetTitle(const CString& title);

    int GetPageWidth() const; // dots
    int GetPageHeight() const; // dots
    int GetYPosition() const; // dots from the top of the printable area
    void SetYPosition(int y); // dots
    int GetLineHeight() const; // dots
    int GetCharWidth() const; // dots
    int GetPageNumber() const; // 1 on the first page, 0 before it

    // The painter of the current page, for drawings (graphs); begins a page
    // when none is open. Null when no job is open. Leave its state as found.
    QPainter* GetPainter();

    // Advances the Y position by lines line heights (fractions allowed).
    int BlankLines(float lines) override;
    void KeepLinesTogether(int lines) override;
    void SetContinuedHeading(std::function<void()> heading) override;
    // 1 while a job is open.
    int IsPrinting() const override;

    static constexpr const char* PdfVariable = "ORVANE_PRINT_PDF";

protected:
    int OutputLine(int column, const CString& text, LineStyle style) override;

private:
    struct Job;
    int BeginPage();
    int EnsurePage(double height);

    int Fail(const CString& reason);

    std::unique_ptr<Job> m_job;
    CString m_title;
    CString m_error;
    std::function<void()> m_heading; // printed at the top of each new page
    bool m_inHeading = false;
};
