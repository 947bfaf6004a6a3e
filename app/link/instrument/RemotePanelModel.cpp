/*
 * Keeps a request and reply loop running with the instrument. Opening registers m_buffer as the
 * place where display images arrive and sends the first request; the last packet of an image is
 * decoded into m_bitmap and the next request follows at once. Timer ticks only count down to a
 * repeat when no reply comes. Decoding works on m_buffer whether the link or InjectDisplay filled
 * it.
 */
#include "link/instrument/RemotePanelModel.h"

#include "link/instrument/InstrumentLog.h"
#include "quelio/InstrumentLink.h"
#include "quelio/PacketEvent.h"

#include <algorithm>

CRemotePanelModel::CRemotePanelModel(IInstrumentLink& link, QObject* parent)
    : QObject(parent)
    , m_link(link)
{
    m_timer.setInterval(kTimerMs);
    connect(&m_timer, &QTimer::timeout, this, &CRemotePanelModel::Tick);
}

CRemotePanelModel::~CRemotePanelModel()
{
    // Withdraws the registration while this object and m_buffer still exist, since both were
    // handed to the link as pointers.
    Close();
}

void CRemotePanelModel::Open(bool startTimer)
{
    if (m_open)
        return;
    m_open = true;
    m_link.RegisterPacket(QUEL_MSG_DISPLAY, QUEL_TYPE_DISPLAY, this, m_buffer, nullptr, kDisplayImageSize);
    Request();
    if (startTimer)
        m_timer.start();
}

void CRemotePanelModel::Close()
{
    if (!m_open)
        return;
    m_open = false;
    m_timer.stop();
    m_link.UnregisterPacket(QUEL_TYPE_DISPLAY);
}

void CRemotePanelModel::Request()
{
    m_link.SendPacket(QUEL_CMD_REQUEST, QUEL_CONTROL_PID, kRequestDisplay);
    m_countdown = kCountdown;
}

void CRemotePanelModel::Tick()
{
    if (!m_open)
        return;
    // From 5, the fifth tick reaches 0 and asks again. Request does not restart the timer, so the
    // wait is between 8 and 10 s.
    if (--m_countdown <= 0)
        Request();
}

void CRemotePanelModel::PressKey(int code)
{
    if (code >= kKeyUp && code <= kKeyStartStop)
        m_link.SendPacket(QUEL_CMD_KEY, QUEL_CONTROL_PID, code);
}

bool CRemotePanelModel::GetPanelDot(int x, int y) const
{
    if (x < 0 || y < 0 || x >= CDisplayImage::kPanelWidth || y >= CDisplayImage::kPanelHeight)
        return false;
    // Rows are 32 bytes with the leftmost dot in the top bit: x = 10, y = 2 reads byte 65 with
    // mask 0x20.
    const uint8_t byte = m_bitmap[static_cast<size_t>(y * (CDisplayImage::kPanelWidth / 8) + x / 8)];
    return (byte & (0x80 >> (x % 8))) != 0;
}

bool CRemotePanelModel::event(QEvent* e)
{
    if (e->type() != CPacketEvent::TypeOf(QUEL_MSG_DISPLAY))
        return QObject::event(e);
    auto* packet = static_cast<CPacketEvent*>(e);
    // A packet queued before Close, or one that is not the last of its image, is consumed without
    // decoding.
    if (!m_open || !(packet->WParam() & QUEL_CONTROL_LAST))
        return true;
    const int length = packet->LParam();
    // Zero or negative lengths become 0 and long ones are cut to the buffer size, so decoding
    // stays within m_buffer.
    OnDisplay(length > 0 ? std::min<size_t>(static_cast<size_t>(length), kDisplayImageSize) : 0);
    return true;
}

void CRemotePanelModel::InjectDisplay(const uint8_t* data, size_t length)
{
    length = std::min(length, kDisplayImageSize);
    std::copy_n(data, length, m_buffer);
    OnDisplay(length);
}

void CRemotePanelModel::OnDisplay(size_t length)
{
    CDisplayImage image;
    // An image that ended short is not shown (the panel keeps the last whole
    // one); the next is asked for all the same.
    if (!CDisplayImage::Decode(m_buffer, length, image)) {
        qCWarning(lcInstrument, "incomplete display image (%zu bytes) ignored", length);
        Request();
        return;
    }
    m_bitmap = image.ToPanelBitmap();
    ++m_images;
    Request();
    emit ImageChanged();
}
