#pragma once
// CRemotePanelDlg: the modeless "Instrument Remote Control" dialog: the
// instrument's display stretched over the display area, the keypad and
// "Close", which ends the window (the panel object lives on).

#include <QDialog>

#include <memory>

class CRemotePanelModel;
class IInstrumentLink;
class QPushButton;

class CRemotePanelDlg : public QDialog
{
    Q_OBJECT
public:
    CRemotePanelDlg(IInstrumentLink& link, QWidget* parent = nullptr, bool startTimer = true);
    ~CRemotePanelDlg() override;

    CRemotePanelModel& Model() { return *m_model; }
    QPushButton* KeyButton(const QString& text) const;
    // The display area's picture: the display image, or the placeholder.
    QImage DisplayPicture() const;

protected:
    // Showing the window opens the panel; closing it withdraws it.
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<CRemotePanelModel> m_model;
    bool m_startTimer;
    QWidget* m_display = nullptr;
};
