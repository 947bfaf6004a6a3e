/*
 * Writes a readable, timestamped log of link frames and notes to a text file. Frames are turned
 * into one line of text by Describe, and both frames and notes pass through WriteLine, which is
 * the single place that touches the file after Open.
 */
#include "quelio/LinkTrace.h"

#include <QDateTime>

namespace {

const char* KindName(LinkFrameKind kind)
{
    switch (kind) {
    case LinkFrameKind::Data:
        return "data";
    case LinkFrameKind::Ack:
        return "ack";
    case LinkFrameKind::Poll:
        return "poll";
    case LinkFrameKind::Sync:
        return "sync";
    }
    return "?";
}

} // namespace

int CLinkTrace::Open(const QString& path, CString& error)
{
    // An earlier trace is closed first, since a QFile must not be open when its name changes.
    m_file.close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        const QByteArray reason = m_file.errorString().toUtf8();
        error = CString(reason.constData(), static_cast<size_t>(reason.size()));
        return 0;
    }
    // This first line doubles as a write test: WriteLine reports nothing, so the file's error
    // state is checked afterwards.
    Note("trace started");
    if (m_file.error() != QFileDevice::NoError) {
        const QByteArray reason = m_file.errorString().toUtf8();
        error = CString(reason.constData(), static_cast<size_t>(reason.size()));
        m_file.close();
        return 0;
    }
    return 1;
}

CString CLinkTrace::Describe(const CLinkFrameEvent& frame)
{
    // Without known fields, only direction and size are printed.
    if (!frame.fieldsKnown)
        return QuelFormat(
            "%-3s %-4s size=%u crc=BAD", frame.sent ? "out" : "in", "?", static_cast<unsigned>(frame.size));
    CString fields;
    switch (frame.kind) {
    case LinkFrameKind::Data:
        fields = QuelFormat("type=0x%02X control=0x%02X offset=%u length=%u", frame.type, frame.control,
            static_cast<unsigned>(frame.offset), static_cast<unsigned>(frame.length));
        break;
    case LinkFrameKind::Ack:
        // control supplies the high byte: type 0x05 with control 0x01 prints held=0x0105.
        fields = QuelFormat("held=0x%04X token=%u", static_cast<unsigned>(frame.type | (frame.control << 8)),
            static_cast<unsigned>(frame.offset));
        break;
    case LinkFrameKind::Poll:
    case LinkFrameKind::Sync:
        fields = QuelFormat("token=%u", static_cast<unsigned>(frame.offset));
        break;
    }
    return QuelFormat("%-3s %-4s seq=%-3u %s crc=%s", frame.sent ? "out" : "in", KindName(frame.kind),
        static_cast<unsigned>(frame.seq), fields.c_str(), frame.crcOk ? "ok" : "BAD");
}

void CLinkTrace::Frame(const CLinkFrameEvent& frame)
{
    WriteLine(Describe(frame));
}

void CLinkTrace::Note(const CString& text)
{
    WriteLine("# " + text);
}

void CLinkTrace::WriteLine(const CString& text)
{
    // With no open file, Frame and Note quietly write nothing.
    if (!m_file.isOpen())
        return;
    const QByteArray time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();
    QByteArray line = time;
    line += ' ';
    line.append(text.data(), static_cast<qsizetype>(text.size()));
    line += '\n';
    m_file.write(line);
    // Flushing each line hands it to the system at once, so it outlives a crash of the program.
    m_file.flush();
}
