/*
 * Shows the assay's general settings on four tabs, working on a private copy of the caller's
 * values. The constructor fills the fields from that copy. accept() then parses the two
 * percentages and writes the four values back together before it closes the dialog. Cancel, or a
 * number that does not parse, leaves m_values as it came in, so GetValues() still returns the
 * input. The copy button runs beside this path as a request flag for the caller.
 */
#include "document/editor/AssayPropertySheet.h"

#include "dialogs/EditorFields.h"
#include "services/UiServices.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace EditorFields;

namespace {

const char* const kTitle = "Assay Properties";

// A page: its explanatory text on top, then its field rows.
QWidget* MakePage(const char* text, QLayout* fields)
{
    // The page is created without a parent and goes to the tab widget through addTab(). Its layout
    // takes over the label and the rows, so nothing made here needs deleting.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(QString::fromLatin1(text));
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addLayout(fields);
    layout->addStretch(1);
    return page;
}

// A null label or unit leaves that text out, as the notes row does with both. The stretch factor 1
// gives the field the spare width.
QHBoxLayout* Row(const char* label, QWidget* field, const char* unit)
{
    auto* row = new QHBoxLayout;
    if (label)
        row->addWidget(new QLabel(QString::fromLatin1(label)));
    row->addWidget(field, 1);
    if (unit)
        row->addWidget(new QLabel(QString::fromLatin1(unit)));
    return row;
}

} // namespace

CAssayPropertySheet::CAssayPropertySheet(const Values& values, QWidget* parent)
    : QDialog(parent)
    , m_values(values)
{
    setWindowTitle(QString::fromLatin1(kTitle));
    setObjectName(QStringLiteral("AssayPropertySheet"));
    m_pages = new QTabWidget;
    m_notes = new QLineEdit(ToQString(values.notes));
    m_notes->setObjectName(QStringLiteral("notes"));
    m_serial = new QLineEdit(ToQString(values.serialNumber));
    m_serial->setObjectName(QStringLiteral("serialNumber"));
    m_refWindow = new QLineEdit(FormatNumber(values.refLibWindow));
    m_refWindow->setObjectName(QStringLiteral("refLibWindow"));
    m_copy = new QPushButton(QStringLiteral("Copy Lib to Ref Lib..."));
    m_copy->setObjectName(QStringLiteral("copyLibToRefLib"));
    // Push buttons in a QDialog are auto-default, so Enter could press this one. Switching that
    // off leaves Enter to the button box.
    m_copy->setAutoDefault(false);
    m_wizardWindow = new QLineEdit(FormatNumber(values.wizardWindow));
    m_wizardWindow->setObjectName(QStringLiteral("wizardWindow"));

    m_pages->addTab(MakePage("The notes are displayed when an Assay is first loaded in. This is intended to be used "
                             "for displaying general application notes.",
                        Row(nullptr, m_notes, nullptr)),
        QStringLiteral("Assay Notes"));
    m_pages->addTab(MakePage("This must be set to the serial number of the instrument for which this Assay is "
                             "intended.",
                        Row("Serial Number:", m_serial, nullptr)),
        QStringLiteral("Serial Number"));
    auto* refRows = new QVBoxLayout;
    refRows->addLayout(Row("Reference library window:", m_refWindow, "%"));
    refRows->addWidget(m_copy, 0, Qt::AlignLeft);
    m_pages->addTab(MakePage("This is the window (%) used when adding a compound to the library. All compounds in the "
                             "reference library, which are within this % of the peak's R.T. are listed as "
                             "candidates. ",
                        refRows),
        QStringLiteral("Reference Library"));
    m_pages->addTab(MakePage("This is the window (%) which Assay wizard will use to determine if two compounds "
                             "co-elute.",
                        Row("Library co-elution window:", m_wizardWindow, "%")),
        QStringLiteral("Assay Wizard"));
    // The flag stays set even if the dialog is then cancelled, so a caller must look at the
    // dialog's result before it reads the flag. Further clicks change nothing.
    connect(m_copy, &QPushButton::clicked, this, [this] {
        m_copyWanted = true;
        m_copy->setText(QStringLiteral("Copy Lib to Ref Lib... (on OK)"));
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAssayPropertySheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAssayPropertySheet::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(buttons);
    setMinimumWidth(560);
}

void CAssayPropertySheet::accept()
{
    // The windows take any value, but a text that is no number is not taken
    // silently as 0.
    double refWindow = 0;
    double wizardWindow = 0;
    struct Field
    {
        QLineEdit* edit;
        // The index follows the order of the addTab() calls: 2 is "Reference Library", 3 is "Assay
        // Wizard". Moving a tab means changing these numbers too.
        int page;
        double* value;
        const char* name;
    };
    for (const Field& f : { Field { m_refWindow, 2, &refWindow, "Reference library window" },
             Field { m_wizardWindow, 3, &wizardWindow, "Library co-elution window" } }) {
        if (!ParseNumber(f.edit->text(), *f.value)) {
            // The tab comes to the front before the message, so the user sees which field is meant
            // and setFocus() reaches a visible widget.
            m_pages->setCurrentIndex(f.page);
            UiServices().Show(QuelFormat("%s must be a number.", f.name), kTitle, IUiServices::Exclamation);
            f.edit->setFocus(Qt::OtherFocusReason);
            f.edit->selectAll();
            // Leaving without QDialog::accept() keeps the dialog open with the typed texts intact.
            return;
        }
    }
    // Both numbers have parsed by now, so m_values changes as a whole or not at all.
    m_values.notes = ToCString(m_notes->text());
    m_values.serialNumber = ToCString(m_serial->text());
    m_values.refLibWindow = static_cast<float>(refWindow);
    m_values.wizardWindow = static_cast<float>(wizardWindow);
    QDialog::accept();
}
