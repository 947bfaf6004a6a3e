/*
 * Shows the state of a CDialOutController and passes button clicks to it. Its Changed signal leads
 * to Update, which sets the status text, the busy bar and the buttons from the controller alone,
 * so the dialog keeps no modem state of its own. Accepting and rejecting both go through done,
 * which cancels a running step before the dialog closes. Run wraps the dialog's whole life and
 * hands back the number.
 */
#include "link/instrument/DialOutDlg.h"

#include "link/instrument/DialOutController.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

QString Q(const CString& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

CDialOutDlg::CDialOutDlg(IModemControl& modem, const CString& number, QWidget* parent)
    : QDialog(parent)
    , m_controller(new CDialOutController(modem, this))
{
    setWindowTitle(QStringLiteral("Dial Out"));
    auto* grid = new QGridLayout(this);
    m_number = new QLineEdit(Q(number), this);
    m_number->setObjectName(QStringLiteral("PhoneNumber"));
    auto* numberLabel = new QLabel(QStringLiteral("Phone Number:"), this);
    numberLabel->setBuddy(m_number);
    grid->addWidget(numberLabel, 0, 0);
    grid->addWidget(m_number, 0, 1);
    m_status = new QPlainTextEdit(this);
    m_status->setObjectName(QStringLiteral("ModemStatus"));
    m_status->setReadOnly(true);
    m_status->setMinimumSize(280, 80);
    grid->addWidget(new QLabel(QStringLiteral("Modem Status:"), this), 1, 0, Qt::AlignTop);
    grid->addWidget(m_status, 1, 1);
    // Busy while a modem step runs (a dial may take up to a minute).
    m_busy = new QProgressBar(this);
    m_busy->setObjectName(QStringLiteral("Busy"));
    // A range of 0 to 0 makes the bar show movement instead of a percentage, as the length of a
    // step is not known.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setMaximumHeight(10);
    grid->addWidget(m_busy, 2, 1);

    auto* buttons = new QHBoxLayout;
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_dial = new QPushButton(QStringLiteral("Dial"), this);
    m_hangUp = new QPushButton(QStringLiteral("Hang Up"), this);
    for (QPushButton* button : { m_close, m_dial, m_hangUp }) {
        // Push buttons in a dialog are auto-default, so a focused one would take the Enter key;
        // with this off, Enter stays with Dial, the default set below.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    m_dial->setDefault(true);
    grid->addLayout(buttons, 3, 0, 1, 2);

    // Close is connected to accept, not reject: that is what makes Run return 1 and pass the
    // number on.
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_dial, &QPushButton::clicked, this, [this] {
        m_controller->Dial(GetNumber());
        if (!m_controller->IsBusy())
            m_number->setFocus(); // refused: the number is wanted
    });
    connect(m_hangUp, &QPushButton::clicked, m_controller, &CDialOutController::HangUp);
    connect(m_controller, &CDialOutController::Changed, this, &CDialOutDlg::Update);
    // No Changed signal has come yet, so this first call shows the status the controller read when
    // it was built and hides the busy bar.
    Update();
}

CDialOutDlg::~CDialOutDlg() = default;

CString CDialOutDlg::GetNumber() const
{
    // Trimming turns a number of blanks into an empty one, which the controller refuses as well.
    const QByteArray bytes = m_number->text().trimmed().toLatin1();
    return CString(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void CDialOutDlg::Update()
{
    m_status->setPlainText(Q(m_controller->GetText()));
    const bool busy = m_controller->IsBusy();
    m_busy->setVisible(busy);
    m_dial->setEnabled(!busy);
    // While a hang-up runs the button is off; while a dial runs it stays on, because HangUp
    // cancels the dial first.
    m_hangUp->setEnabled(!busy || m_controller->IsDialling());
}

void CDialOutDlg::done(int result)
{
    // Whatever still runs ends with the dialog (Close, Escape, the program
    // closing), within the moment it takes to tell the modem.
    m_controller->Cancel();
    QDialog::done(result);
}

int CDialOutDlg::Run(IModemControl& modem, CString& number, QWidget* parent)
{
    CDialOutDlg dialog(modem, number, parent);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    number = dialog.GetNumber();
    return 1;
}
