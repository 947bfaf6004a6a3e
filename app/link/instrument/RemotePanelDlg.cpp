/*
 * Shows the instrument's display and keypad in a window that stays open beside the others. Key
 * presses go to a CRemotePanelModel, and its ImageChanged signal makes the display area repaint.
 * The repaint calls DisplayPicture, which builds the picture from the model's dots. The model is
 * opened when the dialog is shown and closed when the dialog is closed, so the dialog can be
 * reused.
 */
#include "link/instrument/RemotePanelDlg.h"

#include "link/instrument/RemotePanelModel.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The display area: the picture stretched to fill it.
class DisplayArea : public QWidget
{
public:
    DisplayArea(CRemotePanelDlg& dialog, QWidget* parent)
        : QWidget(parent)
        , m_dialog(dialog)
    {
        setObjectName(QStringLiteral("Display"));
        setMinimumSize(2 * 256, 2 * 128);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Drawing into rect() scales the picture to the widget without keeping its proportions.
        p.drawImage(rect(), m_dialog.DisplayPicture());
    }

private:
    CRemotePanelDlg& m_dialog;
};

struct Key
{
    const char* text;
    int code;
    int row;
    int column;
};
// Columns 0 to 2 form the arrow pad around "Ent", column 3 stays empty as a gap, and column 4
// holds the other keys. The code goes to PressKey and also names the button, as in "Key6" for
// "Ent".
constexpr Key kKeys[] = {
    { "^", 1, 0, 1 },
    { "<", 3, 1, 0 },
    { "Ent", 6, 1, 1 },
    { ">", 4, 1, 2 },
    { "v", 2, 2, 1 },
    { "Off", 5, 0, 4 },
    { "Exit", 7, 1, 4 },
    { "S/S", 8, 2, 4 },
};

} // namespace

CRemotePanelDlg::CRemotePanelDlg(IInstrumentLink& link, QWidget* parent, bool startTimer)
    : QDialog(parent)
    , m_model(std::make_unique<CRemotePanelModel>(link))
    , m_startTimer(startTimer)
{
    setWindowTitle(QStringLiteral("Instrument Remote Control"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_display = new DisplayArea(*this, this);
    layout->addWidget(m_display, 1);
    auto* keys = new QGridLayout;
    for (const Key& key : kKeys) {
        auto* button = new QPushButton(QString::fromLatin1(key.text), this);
        button->setObjectName(QStringLiteral("Key%1").arg(key.code));
        // Without this, QDialog would make the buttons auto-default and the Enter key could press
        // one.
        button->setAutoDefault(false);
        const int code = key.code;
        connect(button, &QPushButton::clicked, this, [this, code] { m_model->PressKey(code); });
        keys->addWidget(button, key.row, key.column);
    }
    keys->setColumnMinimumWidth(3, 30);
    layout->addLayout(keys);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    layout->addLayout(bottom);
    connect(m_model.get(), &CRemotePanelModel::ImageChanged, m_display, qOverload<>(&QWidget::update));
}

CRemotePanelDlg::~CRemotePanelDlg() = default;

// Finds a button by its exact text, "Close" included; returns null if there is none.
QPushButton* CRemotePanelDlg::KeyButton(const QString& text) const
{
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

QImage CRemotePanelDlg::DisplayPicture() const
{
    QImage image(CDisplayImage::kPanelWidth, CDisplayImage::kPanelHeight, QImage::Format_RGB32);
    const QRgb off = qRgb(0xB8, 0xC8, 0x9A);
    const QRgb on = qRgb(0x20, 0x28, 0x18);
    if (m_model->GetImagesReceived() == 0) {
        // The placeholder until the instrument's first image.
        image.fill(off);
        QPainter p(&image);
        p.setPen(on);
        p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Waiting for the instrument display..."));
        return image;
    }
    // Set dots become dark and the rest take the background colour, one image pixel per dot;
    // paintEvent does the enlarging.
    for (int y = 0; y < CDisplayImage::kPanelHeight; ++y)
        for (int x = 0; x < CDisplayImage::kPanelWidth; ++x)
            image.setPixel(x, y, m_model->GetPanelDot(x, y) ? on : off);
    return image;
}

void CRemotePanelDlg::showEvent(QShowEvent* event)
{
    // Opened before the base class handles the event; m_startTimer is passed on to the model.
    m_model->Open(m_startTimer);
    QDialog::showEvent(event);
}

void CRemotePanelDlg::closeEvent(QCloseEvent* event)
{
    // Counterpart of the Open in showEvent; the model object itself is kept for the next showing.
    m_model->Close();
    QDialog::closeEvent(event);
}
