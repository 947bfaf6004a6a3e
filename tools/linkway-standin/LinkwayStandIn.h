#pragma once
// CLinkwayStandIn: a stand-in for the Lindquay system's Linkway exchange
// program, for tests and demonstrations. It serves topic "RAW" of the service
// "Linkway": a client pokes the path of a Lindquay raw file
// ("RAW_FILE_NAME"), reads its sample rate ("IN_SAMP_RATE"), range
// ("IN_RANGE") and number of points ("AD_NUM_POINTS"), pokes how many points
// it wants ("RAW_POINT_COUNT") and requests them ("RAW_DATA_HANDLE": unsigned
// 32-bit little-endian values, as stored in the file).
//
// It reads raw files in the layout Orvane writes (docs/file-formats.md):
// a 1524-byte header with the point count N at offset 460, N 32-bit samples,
// and a trailer holding the samples per second (f32 at trailer offset 836) and
// the range (u16 at 842).

#include "interapp/InterAppHandler.h"

#include <cstdint>
#include <string>
#include <vector>

class CLinkwayStandIn : public IInterAppHandler
{
public:
    static constexpr const char* kService = "Linkway";
    static constexpr const char* kTopic = "RAW";
    static constexpr size_t kMaxFileSize = 64u * 1024u * 1024u;

    // Reads a raw file's bytes: 1 when they hold the layout above.
    int LoadRaw(const std::string& bytes);
    // Reads the raw file at path; the reason of a failure in GetError.
    int LoadRawFile(const std::string& path);
    const std::string& GetError() const { return m_error; }
    float GetRate() const { return m_rate; }
    const std::vector<uint32_t>& GetSamples() const { return m_samples; }

    int OnConnect(int conversation, const std::string& service, const std::string& topic) override;
    void OnDisconnect(int conversation) override;
    int OnRequest(const std::string& topic, const std::string& item, std::string& data) override;
    int OnPoke(const std::string& topic, const std::string& item, const std::string& data) override;
    int OnExecute(const std::string& topic, const std::string& data) override;

private:
    bool m_loaded = false;
    float m_rate = 0; // samples per second
    int m_range = 0;
    std::vector<uint32_t> m_samples;
    long long m_requested = 0; // points the client asked for
    std::string m_error;
};
