/*
 * Edits a compound's peak number and concentration. The constructor fills the fields from its
 * arguments, and accept copies the typed values into the members that the getters return, but only
 * after both have passed their range checks. After a cancel the getters therefore still give the
 * values passed in.
 */
#include "document/editor/UpdateCompoundDlg.h"

#include "dialogs/EditorFields.h"
#include "document/editor/PeakNumberField.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace EditorFields;

CUpdateCompoundDlg::CUpdateCompoundDlg(const CString& name, int peakNumber, float concentration, QWidget* parent)
    : QDialog(parent)
    , m_caption(QuelFormat("Update Compound  %s ", name.c_str()))
    , m_peakNumber(peakNumber)
    , m_concentration(concentration)
{
    setWindowTitle(ToQString(m_caption));
    setObjectName(QStringLiteral("UpdateCompoundDlg"));
    m_peak = new CPeakNumberField(peakNumber);
    m_concentrationEdit = new QLineEdit(FormatNumber(concentration));
    m_concentrationEdit->setObjectName(QStringLiteral("concentration"));
    auto* concentrationRow = new QHBoxLayout;
    concentrationRow->addWidget(m_concentrationEdit);
    concentrationRow->addWidget(new QLabel(QStringLiteral("ppm")));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Peak Number:"), m_peak);
    form->addRow(QStringLiteral("Concentration:"), concentrationRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CUpdateCompoundDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CUpdateCompoundDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void CUpdateCompoundDlg::accept()
{
    int peak = 0;
    double concentration = 0;
    // The peak number is checked against 0 to 99 here, wider than the 1 to 50 of the arrows, so 75
    // can be typed but not reached with them. The second field is not looked at while the first
    // fails.
    if (!ReadWhole(m_peak->Edit(), "Peak Number:", 0, 99, peak, m_caption)
        || !ReadRanged(m_concentrationEdit, "Concentration:", 0.001, 50000, concentration, m_caption))
        return;
    m_peakNumber = peak;
    m_concentration = static_cast<float>(concentration);
    QDialog::accept();
}
