/*
 * Holds one VOC result and stores it as a signed, labelled text record. The path overloads open
 * the file, hand it to the archive overloads and report file errors to the user. Reading follows
 * the order of writing, because the labels before the tag are read but not compared; a change to
 * one side needs the same change to the other.
 */
#include "data/VOCAnalysis.h"

#include "data/QuelMessage.h"
#include "quelio/ArchiveFile.h"
#include "quelio/FileOps.h"
#include "quelio/QuelArchive.h"

#include <cstring>

namespace {
const char kBlockName[] = "VOC Results";

std::tm LocalParts(std::time_t time)
{
    std::tm parts {};
    // A failed conversion yields all zeros, written as year 1900, month 1, day 0; SetTime refuses
    // that day when the record is read.
    if (!localtime_r(&time, &parts))
        parts = std::tm {};
    return parts;
}
} // namespace

CVOCAnalysis::CVOCAnalysis()
    : m_time(std::time(nullptr))
{ }

int CVOCAnalysis::SetTime(int year, int month, int day, int hour, int minute, int second)
{
    // Ranges checked before any arithmetic so that damaged records cannot
    // overflow the conversion; a day past the month's end rolls over.
    if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23
        || minute < 0 || minute > 59 || second < 0 || second > 60)
        return 0;
    // mktime normalises the parts, so 31 April is stored as 1 May.
    std::tm parts {};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // Lets mktime work out whether daylight saving applies; 0 would shift summer times by an hour.
    parts.tm_isdst = -1;
    m_time = std::mktime(&parts);
    return 1;
}

CString& CVOCAnalysis::GetConc()
{
    // The limit is tested before rounding: 99.96 still prints as 100.0, while 100 prints without a
    // decimal. The returned reference is to a member that the next call overwrites.
    if (m_concentration < 100.0f)
        m_concText.Format("%6.1f", m_concentration);
    else
        m_concText.Format("%6.0f", m_concentration);
    return m_concText;
}

int CVOCAnalysis::ArchiveOut(CQuelArchive& ar)
{
    std::tm parts = LocalParts(m_time);
    ar.Write(kSignature, kSignatureLength);
    ar.WriteBlockName(kBlockName);
    ar << "Date" << parts.tm_year + 1900 << parts.tm_mon + 1 << parts.tm_mday << "\r\n";
    ar << "Time" << parts.tm_hour << parts.tm_min << parts.tm_sec << "\r\n";
    ar << "ResultNumber" << m_analysisNumber << "\r\n";
    ar << "Temperatures" << m_temperature1 << m_temperature2 << "\r\n";
    ar << "Concentration" << m_concentration << "\r\n";
    ar << "Area" << m_area << "\r\n";
    ar << "Tag" << m_tag << "\r\n";
    ar << "Status" << m_status << "\r\n";
    ar << "Instrument" << m_instrument << "\r\n";
    return 1;
}

int CVOCAnalysis::ArchiveIn(CQuelArchive& ar)
{
    // Signature and block name are checked before a member changes, so a refused record leaves the
    // object as it was.
    char signature[kSignatureLength] = {};
    if (ar.Read(signature, kSignatureLength) != kSignatureLength
        || std::memcmp(signature, kSignature, kSignatureLength) != 0)
        return 0;
    CString name;
    ar.ReadBlockName(&name);
    if (name != kBlockName)
        return 0;

    // Parts missing from the data keep the current time's values.
    std::tm now = LocalParts(m_time);
    int year = now.tm_year + 1900, month = now.tm_mon + 1, day = now.tm_mday;
    int hour = now.tm_hour, minute = now.tm_min, second = now.tm_sec;
    CString label;
    ar >> label >> year >> month >> day >> "\r\n";
    ar >> label >> hour >> minute >> second >> "\r\n";
    // The result is not needed: a date or time out of range leaves m_time alone, and the remaining
    // fields are still read.
    SetTime(year, month, day, hour, minute, second);
    ar >> label >> m_analysisNumber >> "\r\n";
    ar >> label >> m_temperature1 >> m_temperature2 >> "\r\n";
    ar >> label >> m_concentration >> "\r\n";
    ar >> label >> m_area >> "\r\n";

    // Older records end here; the instrument then stays as it was.
    m_tag.Empty();
    // Reset because an older record has neither tag nor status, and a reused object would keep
    // those of its previous record.
    m_status = 0;
    label.Empty();
    // This label tells the two record forms apart; just "Tag" leads on to the last three fields.
    ar >> label;
    if (label == "Tag") {
        ar >> m_tag >> "\r\n";
        ar >> label >> m_status >> "\r\n";
        ar >> label >> m_instrument >> "\r\n";
    }
    return 1;
}

int CVOCAnalysis::ArchiveOut(const CString& path)
{
    CArchiveFile file;
    if (!file.Open(path.c_str(), CArchiveFile::modeCreate | CArchiveFile::modeWrite)) {
        QuelShowMessage(QuelFormat("Could not save file: %s!", path.c_str()), QuelFileErrorText(file.GetError()));
        return 0;
    }
    // Returns 1 in every case, so success is decided by Open and Close.
    ArchiveOut(file);
    // The file is only replaced when everything was stored.
    if (!file.Close()) {
        QuelShowMessage(QuelFormat("Could not save file: %s!", path.c_str()), QuelFileErrorText(file.GetError()));
        return 0;
    }
    return 1;
}

int CVOCAnalysis::ArchiveIn(const CString& path)
{
    CArchiveFile file;
    if (!file.Open(path.c_str(), CArchiveFile::modeRead)) {
        QuelShowMessage(QuelFormat("Could not open file: %s!", path.c_str()), QuelFileErrorText(file.GetError()));
        return 0;
    }
    // A wrong signature or block name comes back as 0 without a message; only a failed open shows
    // one here.
    int result = ArchiveIn(file);
    file.Close();
    return result;
}
