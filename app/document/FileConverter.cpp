/*
 * Converts single analyses between the program's own files and the formats of the format table. A
 * menu command collects two paths, and the conversion looks up the foreign path's format, fills a
 * local chromatogram and writes it out. A format with its own reader is read directly; one marked
 * for Linkway goes through a conversation with that program. Saving comes last, so a failed read
 * leaves the destination as it was.
 */
#include "document/FileConverter.h"

#include "data/Chromatogram.h"
#include "data/ChromatogramFormats.h"
#include "data/QuelMessage.h"
#include "document/ExchangeClient.h"
#include "services/UiServices.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A reader or writer failed: the message names the file, its reason goes
// under it; the format's table row says who shows it.
int Failed(const CChromatogramFormat& format, bool reading, const CString& path, const std::string& reason)
{
    const CString text = ChromatogramFormatFailureText(format.name, reading, path);
    if (format.libraryMessages)
        QuelShowMessage(text, reason);
    else
        UiServices().ShowDetail(text, reason, CString(), IUiServices::Exclamation);
    return 0;
}

// A reply read with a scanf format; fallback when there is none or it does not parse.
template<typename T> T Scan(const std::string& text, const char* format, T fallback)
{
    // T must match the conversion in format, double for "%lf" and int for "%i", because sscanf
    // writes through the pointer unchecked. "%i" also takes octal and hexadecimal, so "010" gives
    // 8.
    T value = fallback;
    if (std::sscanf(text.c_str(), format, &value) != 1)
        return fallback;
    return value;
}

} // namespace

CFileConverter::CFileConverter(IExchangeClient* linkway)
    : m_linkway(linkway)
{ }

void CFileConverter::OnConvertFrom()
{
    const CString source = UiServices().ChooseOpenFile(kSourceTitle, ChromatogramFormatFilter(true), CString());
    if (source.empty())
        return;
    const CString destination = UiServices().ChooseSaveFile(kDestinationTitle, kOwnFilterFrom, CString());
    if (destination.empty())
        return;
    ConvertFrom(source, destination);
}

void CFileConverter::OnConvertTo()
{
    const CString source = UiServices().ChooseOpenFile(kSourceTitle, kOwnFilterTo, CString());
    if (source.empty())
        return;
    const CString destination
        = UiServices().ChooseSaveFile(kDestinationTitle, ChromatogramFormatFilter(false), CString());
    if (destination.empty())
        return;
    ConvertTo(source, destination);
}

int CFileConverter::ConvertTo(const CString& source, const CString& destination)
{
    BusyScope busy;
    CChromatogram chromatogram;
    // A source that cannot be read has been reported; writing an empty
    // analysis over the destination would only destroy what is there.
    if (!chromatogram.Load(source, 1))
        return 0;
    // Any name the table does not know is the format that takes other names.
    const CChromatogramFormat* format = ChromatogramFormatOfName(destination, true);
    // A format may lack a writer; the conversion then ends with 0 and no message.
    if (!format || !format->write)
        return 0;
    std::string reason;
    if (!format->write(chromatogram, destination, &reason))
        return Failed(*format, false, destination, reason);
    return 1;
}

int CFileConverter::ConvertFrom(const CString& source, const CString& destination)
{
    BusyScope busy;
    CChromatogram chromatogram;
    const CChromatogramFormat* format = ChromatogramFormatOfName(source, true);
    if (!format)
        return 0;
    if (format->read) {
        std::string reason;
        // The detector is taken from the destination's name, not the source's, and handed to the
        // reader.
        if (!format->read(chromatogram, source, CChromatogram::DetectorOfFileName(destination), &reason))
            return Failed(*format, true, source, reason);
    } else if (!format->throughLinkway || !ReadThroughLinkway(source, chromatogram)) {
        return 0;
    }
    return chromatogram.Save(destination);
}

int CFileConverter::ReadThroughLinkway(const CString& source, CChromatogram& chromatogram)
{
    auto fail = [&source](const std::string& reason) {
        UiServices().Show(
            QuelFormat("Could not read Lindquay file %s through Linkway: %s", source.c_str(), reason.c_str()),
            CString(), IUiServices::Exclamation);
        return 0;
    };
    if (!m_linkway)
        return fail("no Linkway exchange in this program");
    // Retries the disconnect that failed in an earlier exchange. If it fails again the flag stays
    // set and the new connection is attempted anyway.
    if (m_conversation && m_linkway->Disconnect())
        m_conversation = false;
    if (!m_linkway->Connect("Linkway", "RAW"))
        return fail(m_linkway->GetError());
    // Set from here until a disconnect succeeds, so HasConversation reports one that could not be
    // closed.
    m_conversation = true;

    m_linkway->Poke("RAW_FILE_NAME", source);
    std::string reply;
    const double rate = m_linkway->Request("IN_SAMP_RATE", reply) ? Scan(reply, "%lf", 0.0) : 0.0;
    if (m_linkway->Request("IN_RANGE", reply))
        Scan(reply, "%i", 0); // read, as Linkway expects, and not used
    int count = m_linkway->Request("AD_NUM_POINTS", reply) ? Scan(reply, "%i", 0) : 0;
    // A negative count would become a huge size_t below; as 0 it skips the data request and ends
    // in the "no samples" failure.
    count = std::max(count, 0);
    // The count goes back to the server before the data is requested.
    m_linkway->Poke("RAW_POINT_COUNT", QuelFormat("%i", count));

    int received = 0;
    std::string data;
    if (count > 0 && m_linkway->Request("RAW_DATA_HANDLE", data)) {
        // Never more samples than the reply holds.
        received = static_cast<int>(std::min<size_t>(static_cast<size_t>(count), data.size() / 4));
        std::vector<uint32_t> samples(static_cast<size_t>(received));
        for (size_t i = 0; i < samples.size(); ++i) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(data.data() + 4 * i);
            // Samples arrive least significant byte first: bytes 1, 2, 0, 0 give 1 + 2 * 256 =
            // 513. Building them from unsigned bytes makes the result independent of the host's
            // byte order and of the buffer's alignment.
            samples[i] = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8
                | static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
        }
        // The rate is not checked until after the disconnect, so chromatogram may already hold
        // samples when this method returns 0; ConvertFrom then drops it unsaved.
        chromatogram.SetData(received, samples.data(), 0, static_cast<float>(rate), 10.0f);
    }
    // Taken before Disconnect, which is a transaction too and could replace the reason.
    const std::string why = m_linkway->GetError();
    if (m_linkway->Disconnect())
        m_conversation = false;
    // Written as a negation so that a NaN rate fails as well as zero and negative ones.
    if (received == 0 || !(rate > 0.0))
        return fail(received == 0 ? "Linkway sent no samples" + (why.empty() ? std::string() : " (" + why + ")")
                                  : "Linkway gave no sample rate");
    return 1;
}
