#pragma once
// Conversion of the data model's byte strings for drawing: UTF-8 when the
// bytes are valid UTF-8, otherwise Latin-1, so every byte shows as something.

#include "data/CString.h"

#include <QString>
#include <QStringDecoder>

inline QString GraphQString(const CString& text)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (!utf8.hasError())
        return s;
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
