// Feeds arbitrary bytes as the content of one frame to the frame parser and
// to the repair. A content that parses must encode back to itself; a repair
// that succeeds must leave a content that parses, encodes back to itself and
// differs from the input by at most one byte lost, gained or changed.

#include "quelio/LinkFrame.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Edit distance of at most one between a and b.
bool AtMostOneEdit(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    const std::vector<uint8_t>& longer = a.size() >= b.size() ? a : b;
    const std::vector<uint8_t>& shorter = a.size() >= b.size() ? b : a;
    if (longer.size() - shorter.size() > 1)
        return false;
    size_t i = 0;
    while (i < shorter.size() && shorter[i] == longer[i])
        ++i;
    if (longer.size() == shorter.size()) {
        for (size_t j = i + 1; j < shorter.size(); ++j)
            if (shorter[j] != longer[j])
                return false;
        return true;
    }
    for (size_t j = i; j < shorter.size(); ++j)
        if (shorter[j] != longer[j + 1])
            return false;
    return true;
}

bool EncodesBack(const std::vector<uint8_t>& content, const CLinkFrame& frame)
{
    std::vector<uint8_t> again;
    AppendLinkContent(again, frame.kind, frame.seq, frame.type, frame.control, frame.offset, frame.data.data(),
        frame.data.size(), frame.repairable);
    return again == content;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 2 * kLinkMaxContent)
        return 0;
    const std::vector<uint8_t> input(data, data + size);
    CLinkFrame frame;
    int version = 0;
    const LinkParse parsed = ParseLinkContent(input.data(), input.size(), &frame, &version);
    if (parsed == LinkParse::Valid && !EncodesBack(input, frame))
        std::abort();
    if (parsed == LinkParse::OtherVersion && version == kLinkVersion)
        std::abort();

    std::vector<uint8_t> repaired = input;
    if (RepairLinkContent(repaired)) {
        CLinkFrame mended;
        if (ParseLinkContent(repaired.data(), repaired.size(), &mended) != LinkParse::Valid
            || !EncodesBack(repaired, mended) || !AtMostOneEdit(input, repaired))
            std::abort();
        if (parsed == LinkParse::Valid && repaired != input)
            std::abort();
    } else if (parsed == LinkParse::Valid && frame.repairable) {
        std::abort();
    }
    return 0;
}
