#pragma once
// CRemotePanelModel: the logic of the "Instrument Remote Control" panel: while
// open it holds the display image record's registration, asks for the display
// image, asks again after each reply and every 10 seconds while none comes,
// keeps the doubled 256 x 128 picture of the display, and presses the keys.

#include "link/protocol/DisplayImage.h"

#include <QObject>
#include <QTimer>

class IInstrumentLink;

class CRemotePanelModel : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTimerMs = 2000;
    static constexpr int kCountdown = 5; // timer periods between unanswered requests

    explicit CRemotePanelModel(IInstrumentLink& link, QObject* parent = nullptr);
    ~CRemotePanelModel() override;

    // Registers the display image, asks for it and starts the timer.
    void Open(bool startTimer = true);
    // Stops the timer and withdraws the registration.
    void Close();
    bool IsOpen() const { return m_open; }
    void Tick();
    // Handles a display image as if the link had delivered it (pictures).
    void InjectDisplay(const uint8_t* data, size_t length);
    // Presses a key of the keypad (1 up .. 8 S/S).
    void PressKey(int code);

    const CDisplayImage::PanelBitmap& GetBitmap() const { return m_bitmap; }
    bool GetPanelDot(int x, int y) const; // 0..255, 0..127
    int GetCountdown() const { return m_countdown; }
    int GetImagesReceived() const { return m_images; }

signals:
    void ImageChanged();

protected:
    bool event(QEvent* e) override;

private:
    void Request();
    void OnDisplay(size_t length);

    IInstrumentLink& m_link;
    QTimer m_timer;
    bool m_open = false;
    int m_countdown = kCountdown;
    int m_images = 0;
    uint8_t m_buffer[kDisplayImageSize] = {};
    CDisplayImage::PanelBitmap m_bitmap {};
};
