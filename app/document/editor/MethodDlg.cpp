/*
 * Shows one acquisition method in edit fields and state lists, and writes the entries back into a
 * private copy. The constructor fills the widgets from that copy, OnInject lets a second dialog
 * change the same copy, and accept checks the typed numbers before storing them. The analysis time
 * is the one field stored early, because the inject dialog works from it.
 */
#include "document/editor/MethodDlg.h"

#include "dialogs/EditorFields.h"
#include "document/editor/InjectDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace EditorFields;

namespace {

// A name's position is the state value stored in the method, so the order must not change, and the
// 3 in the range check below must match the count.
const char* const kStateNames[] = { "Disabled", "Low Sensitivity", "High Sensitivity" };

} // namespace

CMethodDlg::CMethodDlg(const CString& listText, const CMethod& method, QWidget* parent)
    : QDialog(parent)
    , m_method(method)
    , m_name(listText)
    , m_caption(QuelFormat("Configure %s Method", listText.c_str()))
{
    setWindowTitle(ToQString(m_caption));
    setObjectName(QStringLiteral("MethodDlg"));
    auto* grid = new QGridLayout;
    int row = 0;
    // Both helpers share row by reference and advance it, so the order of the calls below is the
    // order on screen.
    auto edit = [this, grid, &row](const char* label, const char* unit, const char* objectName, double value) {
        auto* field = new QLineEdit(FormatNumber(value));
        field->setObjectName(QString::fromLatin1(objectName));
        auto* caption = new QLabel(QString::fromLatin1(label));
        caption->setBuddy(field);
        grid->addWidget(caption, row, 0);
        grid->addWidget(field, row, 1);
        if (unit)
            grid->addWidget(new QLabel(QString::fromLatin1(unit)), row, 2);
        ++row;
        return field;
    };
    auto states = [this, grid, &row](const char* label, const char* objectName, unsigned char state) {
        auto* list = new QComboBox;
        list->setObjectName(QString::fromLatin1(objectName));
        for (const char* name : kStateNames)
            list->addItem(QString::fromLatin1(name));
        // A stored state above 2 selects Disabled: a state of 7 shows as index 0, and OK then
        // stores 0.
        list->setCurrentIndex(state < 3 ? state : 0);
        grid->addWidget(new QLabel(QString::fromLatin1(label)), row, 0);
        grid->addWidget(list, row, 1);
        ++row;
        return list;
    };
    m_analysisTime = edit("Analysis Time:", "sec", "analysisTime", m_method.GetAnalysisTime());
    m_ovenTemp = edit("Oven Temp:", "C", "ovenTemp", m_method.GetOvenSetTemp());
    m_pressure = edit("Pressure:", "psi", "pressure", m_method.GetPressure());
    m_ecdState = states("ECD State:", "ecdState", m_method.GetECDState());
    m_pidState = states("PID State:", "pidState", m_method.GetPIDState());
    m_ecdOven = edit("ECD Oven", "C", "ecdOven", m_method.GetECDOvenSetTemp());
    auto* inject = new QPushButton(QStringLiteral("Inject..."));
    inject->setObjectName(QStringLiteral("inject"));
    // Keeps Enter in a field from opening the inject dialog in place of confirming with OK.
    inject->setAutoDefault(false);
    grid->addWidget(inject, row, 1);
    connect(inject, &QPushButton::clicked, this, &CMethodDlg::OnInject);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CMethodDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CMethodDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

void CMethodDlg::OnInject()
{
    // The back-flush formula sees the analysis time as typed so far.
    m_method.SetAnalysisTime(static_cast<float>(NumberOr(m_analysisTime, m_method.GetAnalysisTime())));
    CInjectDlg inject(m_name, m_method, this);
    // After a cancel the copy keeps what it had, together with the analysis time stored above.
    if (inject.exec() == QDialog::Accepted)
        m_method = inject.GetMethod();
}

void CMethodDlg::accept()
{
    double analysisTime = 0;
    double ovenTemp = 0;
    double pressure = 0;
    double ecdOven = 0;
    // The chain stops at the first field that fails, and the dialog then stays open with the
    // method untouched, since nothing is stored until all four have passed.
    if (!ReadRanged(m_analysisTime, "Analysis Time:", 0.1, 3200, analysisTime, m_caption)
        || !ReadRanged(m_ovenTemp, "Oven Temp:", 0, 80, ovenTemp, m_caption)
        || !ReadRanged(m_pressure, "Pressure:", 0, 15, pressure, m_caption)
        || !ReadRanged(m_ecdOven, "ECD Oven", 30, 200, ecdOven, m_caption))
        return;
    m_method.SetAnalysisTime(static_cast<float>(analysisTime));
    m_method.SetOvenSetTemp(static_cast<float>(ovenTemp));
    m_method.SetPressure(static_cast<float>(pressure));
    m_method.SetECDOvenSetTemp(static_cast<float>(ecdOven));
    m_method.SetECDState(static_cast<unsigned char>(m_ecdState->currentIndex()));
    m_method.SetPIDState(static_cast<unsigned char>(m_pidState->currentIndex()));
    // OK sets both rates to these fixed values, whatever the method held before.
    m_method.SetSampleGrpRate(4.0f);
    m_method.SetSampleRate(60.0f);
    QDialog::accept();
}
