/*
 * Asks for a compound name, a peak number and a concentration, and offers the result through
 * getters. The constructor builds the form from the candidates; accept checks the input and stores
 * the results only when all of it is valid, so a failed check leaves the dialog open with the
 * earlier results. The getters hold the entered values once the dialog has been accepted.
 */
#include "document/editor/AddCompoundDlg.h"

#include "dialogs/EditorFields.h"
#include "document/editor/PeakNumberField.h"
#include "services/UiServices.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace EditorFields;

namespace {
const char* const kTitle = "Add Compound";
}

CAddCompoundDlg::CAddCompoundDlg(std::vector<CLibraryCompound> candidates, int peakNumber, QWidget* parent)
    : QDialog(parent)
    , m_candidates(std::move(candidates))
    , m_peakNumber(peakNumber)
{
    setWindowTitle(QString::fromLatin1(kTitle));
    setObjectName(QStringLiteral("AddCompoundDlg"));
    m_name = new QComboBox;
    m_name->setObjectName(QStringLiteral("compoundName"));
    m_name->setEditable(true);
    // Typed text stays in the edit field and is not added to the list on Enter.
    m_name->setInsertPolicy(QComboBox::NoInsert);
    // The limit matches the compound's name field, which would cut off a longer name.
    m_name->lineEdit()->setMaxLength(CLibraryCompound::kNameLength);
    QStringList names;
    for (const CLibraryCompound& c : m_candidates)
        names << ToQString(c.GetName());
    names.sort(Qt::CaseInsensitive);
    m_name->addItems(names);
    // Filling an empty combo box selects its first item, so the selection and text are cleared to
    // make the user choose a name.
    m_name->setCurrentIndex(-1);
    m_name->setEditText(QString());
    m_peak = new CPeakNumberField(peakNumber);
    m_concentration = new QLineEdit(QStringLiteral("1"));
    m_concentration->setObjectName(QStringLiteral("concentration"));
    auto* concentration = new QHBoxLayout;
    concentration->addWidget(m_concentration);
    concentration->addWidget(new QLabel(QStringLiteral("ppm")));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Compound Name:"), m_name);
    form->addRow(QStringLiteral("Peak Number:"), m_peak);
    form->addRow(QStringLiteral("Concentration:"), concentration);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAddCompoundDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAddCompoundDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void CAddCompoundDlg::accept()
{
    const CString name = ToCString(m_name->currentText().trimmed());
    if (name.empty()) {
        UiServices().Show("Compound name cannot be blank!", kTitle, IUiServices::Exclamation);
        m_name->setFocus(Qt::OtherFocusReason);
        return;
    }
    int peak = 0;
    double concentration = 0;
    // The concentration is read only after the peak number has passed, and neither result is
    // stored until both have.
    if (!ReadWhole(m_peak->Edit(), "Peak Number:", 1, 99, peak, kTitle)
        || !ReadRanged(m_concentration, "Concentration:", 0.001, 10000, concentration, kTitle))
        return;
    m_peakNumber = peak;
    m_compound = CLibraryCompound();
    m_compound.SetName(name);
    for (const CLibraryCompound& candidate : m_candidates) {
        // Both names are compared as stored in a compound, so the same length limit applies to
        // each side. The first match is copied with all its settings.
        if (candidate.GetName() == m_compound.GetName()) {
            m_compound = candidate;
            break;
        }
    }
    // This must follow the search, since copying a candidate would overwrite the entered
    // concentration.
    m_compound.SetCalConcentration(static_cast<float>(concentration));
    QDialog::accept();
}

// Accepting and rejecting both close the dialog through here. m_compound is a copy, so it stays
// readable after the candidates are gone.
void CAddCompoundDlg::done(int result)
{
    // The candidates are the dialog's only while it is open.
    m_candidates.clear();
    QDialog::done(result);
}
