/*
 * Answers an inter-application client from one raw file held in memory. A poke of the file name
 * loads and checks the file, and later requests read the rate, range, point count or samples from
 * the members it filled. The samples need a second poke first, giving the number of points wanted.
 * The file and that number belong to the object and not to a conversation.
 */
#include "linkway-standin/LinkwayStandIn.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// The count offset is from the start of the file; the two trailer offsets are from the end of the
// samples.
constexpr size_t kHeaderSize = 1524;
constexpr size_t kCountOffset = 460;
constexpr size_t kTrailerRateOffset = 836;
constexpr size_t kTrailerRangeOffset = 842;

// Little-endian: bytes 01 02 00 00 give 513. The inner cast stops a char above 0x7F from being
// sign-extended. The caller must make sure that four bytes exist at the offset.
uint32_t U32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return value;
}

} // namespace

int CLinkwayStandIn::LoadRaw(const std::string& bytes)
{
    m_loaded = false;
    m_samples.clear();
    m_rate = 0;
    m_range = 0;
    if (bytes.size() < kHeaderSize) {
        m_error = "shorter than a raw file header";
        return 0;
    }
    // 64 bits, because four times a large 32-bit count would wrap. Ten points put the trailer at
    // 1564, so the file needs at least 1564 + 844 = 2408 bytes.
    const uint64_t count = U32(bytes, kCountOffset);
    const uint64_t trailer = kHeaderSize + 4 * count;
    if (trailer + kTrailerRangeOffset + 2 > bytes.size()) {
        m_error = "the point count does not fit the file";
        return 0;
    }
    float rate;
    const uint32_t rateBits = U32(bytes, static_cast<size_t>(trailer + kTrailerRateOffset));
    std::memcpy(&rate, &rateBits, sizeof rate);
    // NaN fails every comparison, so the test for a positive rate alone would let it through.
    if (!std::isfinite(rate) || rate <= 0.0f) {
        m_error = "no sample rate in the trailer";
        return 0;
    }
    m_rate = rate;
    m_range = static_cast<uint8_t>(bytes[static_cast<size_t>(trailer + kTrailerRangeOffset)])
        | static_cast<uint8_t>(bytes[static_cast<size_t>(trailer + kTrailerRangeOffset + 1)]) << 8;
    m_samples.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < m_samples.size(); ++i)
        m_samples[i] = U32(bytes, kHeaderSize + 4 * i);
    m_loaded = true;
    m_error.clear();
    return 1;
}

int CLinkwayStandIn::LoadRawFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        m_loaded = false;
        m_error = "cannot open " + path;
        return 0;
    }
    std::string bytes;
    char buffer[65536];
    // The last, shorter block makes read fail but still leaves a count in gcount, so it is
    // appended too.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<size_t>(in.gcount()));
        if (bytes.size() > kMaxFileSize) {
            m_loaded = false;
            m_error = "larger than a raw file can be";
            return 0;
        }
    }
    return LoadRaw(bytes);
}

int CLinkwayStandIn::OnConnect(int, const std::string& service, const std::string& topic)
{
    return service == kService && topic == kTopic;
}

void CLinkwayStandIn::OnDisconnect(int)
{
    // The next conversation must ask for its own number of points; the loaded file stays.
    m_requested = 0;
}

int CLinkwayStandIn::OnRequest(const std::string&, const std::string& item, std::string& data)
{
    if (!m_loaded)
        return 0;
    char text[64];
    if (item == "IN_SAMP_RATE") {
        std::snprintf(text, sizeof text, "%.6f", static_cast<double>(m_rate));
    } else if (item == "IN_RANGE") {
        std::snprintf(text, sizeof text, "%i", m_range);
    } else if (item == "AD_NUM_POINTS") {
        std::snprintf(text, sizeof text, "%zu", m_samples.size());
    } else if (item == "RAW_DATA_HANDLE") {
        // With 600 samples, a request for 1000 gives 600 and one for -5 gives none, which still
        // counts as answered.
        const size_t n
            = static_cast<size_t>(std::clamp<long long>(m_requested, 0, static_cast<long long>(m_samples.size())));
        data.resize(4 * n);
        for (size_t i = 0; i < n; ++i)
            for (size_t b = 0; b < 4; ++b)
                data[4 * i + b] = static_cast<char>((m_samples[i] >> (8 * b)) & 0xFFu);
        return 1;
    } else {
        return 0;
    }
    data = text;
    return 1;
}

int CLinkwayStandIn::OnPoke(const std::string&, const std::string& item, const std::string& data)
{
    if (item == "RAW_FILE_NAME") {
        const int loaded = LoadRawFile(data);
        if (!loaded)
            std::fprintf(stderr, "linkway-standin: %s: %s\n", data.c_str(), m_error.c_str());
        return loaded;
    }
    if (item == "RAW_POINT_COUNT") {
        // Text that is not a number becomes 0.
        m_requested = std::strtoll(data.c_str(), nullptr, 10);
        return 1;
    }
    return 0;
}

int CLinkwayStandIn::OnExecute(const std::string&, const std::string&)
{
    return 0;
}
