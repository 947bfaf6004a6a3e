/*
 * Builds the byte content of link frames, escapes it for the line, parses it back and mends a
 * content that suffered one damaged byte. The append functions lay out the header, data and
 * checks; ParseLinkContent verifies the same layout and fills a frame only when everything agrees.
 * RepairLinkContent works backwards from the two repair sums to candidate contents and lets the
 * parser judge each one, so sender, parser and repair must keep the same offsets and sums. No
 * state is kept between calls.
 */
#include "quelio/LinkFrame.h"

#include "quelio/LinkCrc.h"

#include <algorithm>

namespace {

constexpr uint32_t kWeightModulus = 65521; // prime, so every non-zero change has an inverse

void Put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint16_t Get16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

// Each byte is widened to unsigned before shifting, because at[3] << 24 as an int could reach the
// sign bit.
uint32_t Get32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

struct Sums
{
    uint32_t sum = 0; // modulo 256
    uint32_t weighted = 0; // modulo kWeightModulus
};

// Weights start at 1, so byte 0 also counts in the weighted sum. For bytes 10, 20, 30 the sums are
// 60 and 10 + 40 + 90 = 140.
Sums RepairSums(const uint8_t* bytes, size_t count)
{
    uint64_t sum = 0, weighted = 0;
    for (size_t i = 0; i < count; ++i) {
        sum += bytes[i];
        weighted += uint64_t(i + 1) * bytes[i];
        // Reducing every 256 bytes keeps the running total small however long the input is.
        if ((i & 0xFF) == 0xFF)
            weighted %= kWeightModulus;
    }
    return { static_cast<uint32_t>(sum & 0xFF), static_cast<uint32_t>(weighted % kWeightModulus) };
}

// The C++ remainder takes the sign of the dividend, so a negative one is lifted into range: -5
// becomes 65516.
uint32_t Mod(int64_t value)
{
    int64_t m = value % int64_t(kWeightModulus);
    return static_cast<uint32_t>(m < 0 ? m + kWeightModulus : m);
}

// The value must not be a multiple of the modulus, as zero has no inverse and yields 0 here.
// Factors stay below the modulus, so each product fits in 64 bits.
uint32_t Inverse(uint32_t value)
{
    // Fermat: value^(p-2) mod p.
    uint64_t result = 1, base = value % kWeightModulus;
    for (uint32_t e = kWeightModulus - 2; e; e >>= 1) {
        if (e & 1)
            result = result * base % kWeightModulus;
        base = base * base % kWeightModulus;
    }
    return static_cast<uint32_t>(result);
}

// Requiring the repair bit makes the parser compare the repair sums as well, not only the two
// CRCs.
bool IsRepairedValid(const std::vector<uint8_t>& candidate)
{
    CLinkFrame frame;
    return ParseLinkContent(candidate.data(), candidate.size(), &frame) == LinkParse::Valid && frame.repairable;
}

} // namespace

void AppendLinkContent(std::vector<uint8_t>& out, LinkFrameKind kind, uint8_t seq, uint8_t type, uint8_t control,
    uint16_t offset, const uint8_t* data, size_t length, bool repairable)
{
    // The checks cover this frame alone, so they start here even when out already holds other
    // bytes. data must not point into out, since appending may reallocate it.
    const size_t start = out.size();
    const uint8_t first = static_cast<uint8_t>((kLinkVersion << 4) | static_cast<uint8_t>(kind));
    // Control frames have a fixed size; data, length and repairable are ignored for them.
    if (kind != LinkFrameKind::Data) {
        out.insert(out.end(), { first, seq, type, control });
        Put16(out, offset);
        Put32(out, LinkCrc32c(out.data() + start, 6));
        return;
    }
    // Data beyond the limit is dropped, and the length field written below matches what is really
    // appended.
    length = std::min(length, kLinkMaxData);
    out.insert(out.end(), { static_cast<uint8_t>(first | (repairable ? kLinkRepairBit : 0)), seq, type, control });
    Put16(out, offset);
    Put16(out, static_cast<uint16_t>(length));
    out.push_back(LinkCrc8(out.data() + start, 8));
    if (length)
        out.insert(out.end(), data, data + length);
    Put32(out, LinkCrc32c(out.data() + start, out.size() - start));
    // The sums are taken after the CRC is appended, so they cover it too and a damaged CRC byte
    // can also be repaired.
    if (repairable) {
        Sums sums = RepairSums(out.data() + start, out.size() - start);
        out.push_back(static_cast<uint8_t>(sums.sum));
        Put16(out, static_cast<uint16_t>(sums.weighted));
    }
}

void AppendLinkFrame(std::vector<uint8_t>& out, LinkFrameKind kind, uint8_t seq, uint8_t type, uint8_t control,
    uint16_t offset, const uint8_t* data, size_t length, bool repairable, bool openingFlag)
{
    std::vector<uint8_t> content;
    content.reserve(kLinkMaxContent);
    AppendLinkContent(content, kind, seq, type, control, offset, data, length, repairable);
    if (openingFlag)
        out.push_back(kLinkFlag);
    // Escaping comes last because every check is computed over unescaped bytes. A content byte
    // 0x7E goes out as 0x7D 0x5E, and 0x7D as 0x7D 0x5D.
    for (const uint8_t b : content) {
        if (b == kLinkFlag || b == kLinkEscape) {
            out.push_back(kLinkEscape);
            out.push_back(static_cast<uint8_t>(b ^ kLinkEscapeXor));
        } else {
            out.push_back(b);
        }
    }
    out.push_back(kLinkFlag);
}

void AppendLinkFrame(std::vector<uint8_t>& out, const CLinkFrame& frame, bool openingFlag)
{
    AppendLinkFrame(out, frame.kind, frame.seq, frame.type, frame.control, frame.offset, frame.data.data(),
        frame.data.size(), frame.repairable, openingFlag);
}

LinkParse ParseLinkContent(const uint8_t* content, size_t size, CLinkFrame* frame, int* version)
{
    // Ten bytes is the shortest content of this version; the test also keeps the reads and the
    // subtraction below in range.
    if (size < kLinkControlSize)
        return LinkParse::Invalid;
    const uint8_t first = content[0];
    if ((first >> 4) != kLinkVersion) {
        // Another version: recognised by the CRC-32C that closes every frame
        // of version 2 and later.
        if (LinkCrc32c(content, size - kLinkCrcSize) != Get32(content + size - kLinkCrcSize))
            return LinkParse::Invalid;
        if (version)
            *version = first >> 4;
        return LinkParse::OtherVersion;
    }
    const uint8_t kind = first & 0x07;
    const bool repairable = (first & kLinkRepairBit) != 0;
    if (kind < static_cast<uint8_t>(LinkFrameKind::Data) || kind > static_cast<uint8_t>(LinkFrameKind::Sync))
        return LinkParse::Invalid;
    size_t length = 0;
    if (kind == static_cast<uint8_t>(LinkFrameKind::Data)) {
        // The CRC-8 vouches for the length field before that field is used to locate the CRC-32C.
        if (size < kLinkDataHeaderSize + kLinkCrcSize || LinkCrc8(content, 8) != content[8])
            return LinkParse::Invalid;
        length = Get16(content + 6);
        // The size must match exactly: 100 data bytes with the repair check need 9 + 100 + 4 + 3 =
        // 116.
        const size_t expected = kLinkDataHeaderSize + length + kLinkCrcSize + (repairable ? kLinkRepairSize : 0);
        if (length > kLinkMaxData || size != expected)
            return LinkParse::Invalid;
        const size_t checked = kLinkDataHeaderSize + length;
        if (LinkCrc32c(content, checked) != Get32(content + checked))
            return LinkParse::Invalid;
        if (repairable) {
            // The repair check must agree too, so that no damaged check is
            // passed on.
            Sums sums = RepairSums(content, checked + kLinkCrcSize);
            if (content[checked + 4] != sums.sum || Get16(content + checked + 5) != sums.weighted)
                return LinkParse::Invalid;
        }
    } else {
        if (size != kLinkControlSize || repairable || LinkCrc32c(content, 6) != Get32(content + 6))
            return LinkParse::Invalid;
        if (kind != static_cast<uint8_t>(LinkFrameKind::Ack) && (content[2] != 0 || content[3] != 0))
            return LinkParse::Invalid;
    }
    // Reached only after every check has passed, so a rejected content leaves *frame untouched.
    if (frame) {
        frame->kind = static_cast<LinkFrameKind>(kind);
        frame->seq = content[1];
        frame->type = content[2];
        frame->control = content[3];
        frame->offset = Get16(content + 4);
        frame->repairable = repairable;
        if (length)
            frame->data.assign(content + kLinkDataHeaderSize, content + kLinkDataHeaderSize + length);
        else
            frame->data.clear();
    }
    return LinkParse::Valid;
}

// With S the byte sum and W the weighted sum of the checked bytes b(0..m-1):
// - a byte changed by e at j changes S by e and W by (j + 1) e;
// - a byte v lost at j lowers S by v and W by (j + 1) v + (sum of the bytes
//   after it);
// - a byte u gained at j raises them likewise.
// The check says e, v or u and narrows j down to very few places; each
// candidate must then pass the header check, the length and the CRC-32C.
bool RepairLinkContent(std::vector<uint8_t>& content)
{
    if (IsRepairedValid(content))
        return true;
    // The shortest repairable content is 16 bytes, or 15 after losing one.
    if (content.size() < kLinkDataHeaderSize + kLinkCrcSize + kLinkRepairSize - 1)
        return false;
    // The last three bytes are taken to be the undamaged repair check, and the searches look for
    // damage before them.
    const size_t m = content.size() - kLinkRepairSize; // checked bytes received
    const uint32_t storedSum = content[m];
    const uint32_t storedWeighted = Get16(content.data() + m + 1);
    // A sender's weighted sum is already reduced, so a larger value means the check itself is
    // damaged.
    if (storedWeighted >= kWeightModulus)
        return false;
    const Sums got = RepairSums(content.data(), m);
    int verified = 0;
    // The limit is shared by all three searches; a seventh candidate ends the repair, which bounds
    // both the work and the chance of a false match.
    constexpr int kMaxCandidates = 6;
    std::vector<uint8_t> candidate;

    // A changed byte.
    const uint32_t sumChange = (got.sum + 256 - storedSum) & 0xFF;
    if (sumChange != 0 && m >= kLinkDataHeaderSize + kLinkCrcSize) {
        const uint32_t weightedChange = Mod(int64_t(got.weighted) - storedWeighted);
        // The sum is known only modulo 256, so a rise of 5 means a change of either +5 or -251.
        for (int e : { int(sumChange), int(sumChange) - 256 }) {
            // Dividing the weighted change by e gives the position. If the byte at j = 9 grew by
            // 5, the weighted change is 50, and 50 times the inverse of 5 is 10, hence j = 9.
            const uint64_t position = uint64_t(weightedChange) * Inverse(Mod(e)) % kWeightModulus; // j + 1
            if (position < 1 || position > m)
                continue;
            const size_t j = static_cast<size_t>(position - 1);
            const int original = int(content[j]) - e;
            if (original < 0 || original > 255)
                continue;
            candidate = content;
            candidate[j] = static_cast<uint8_t>(original);
            if (++verified > kMaxCandidates)
                return false;
            if (IsRepairedValid(candidate)) {
                content.swap(candidate);
                return true;
            }
        }
    }

    // A lost byte, put back at j (0 to m).
    {
        const uint32_t value = (storedSum + 256 - got.sum) & 0xFF;
        const uint32_t target = Mod(int64_t(storedWeighted) - got.weighted);
        uint64_t after = 0; // sum of the received checked bytes from j on
        // Going from the end lets after grow by one byte per step. For 10, 20, 30 received as 10,
        // 30, value is 20 and target 140 - 70 = 70; j = 1 fits, as 2 * 20 + 30 = 70. Within a run
        // of bytes equal to value, each place fits but gives the same content.
        for (size_t j = m + 1; j-- > 0;) {
            if (j < m)
                after += content[j];
            if ((uint64_t(j + 1) * value + after) % kWeightModulus != target)
                continue;
            candidate.assign(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(j));
            candidate.push_back(static_cast<uint8_t>(value));
            candidate.insert(candidate.end(), content.begin() + static_cast<std::ptrdiff_t>(j), content.end());
            if (++verified > kMaxCandidates)
                return false;
            if (IsRepairedValid(candidate)) {
                content.swap(candidate);
                return true;
            }
        }
    }

    // A gained byte at j, whose value is the rise of the sum.
    if (m > kLinkDataHeaderSize + kLinkCrcSize) {
        const uint32_t value = sumChange;
        const uint32_t target = Mod(int64_t(got.weighted) - storedWeighted);
        uint64_t after = 0; // sum of the received checked bytes after j
        // If 10, 20, 30 arrives as 10, 7, 20, 30, the weighted sum rises from 140 to 204; j = 1
        // fits, as 2 * 7 + 50 = 64.
        for (size_t j = m; j-- > 0;) {
            if (content[j] == value && (uint64_t(j + 1) * value + after) % kWeightModulus == target) {
                candidate = content;
                candidate.erase(candidate.begin() + static_cast<std::ptrdiff_t>(j));
                if (++verified > kMaxCandidates)
                    return false;
                if (IsRepairedValid(candidate)) {
                    content.swap(candidate);
                    return true;
                }
            }
            // Added after the test, unlike in the search above, because the gained byte itself is
            // not among the bytes it shifted.
            after += content[j];
        }
    }
    // content is replaced only on success, so here it is still as received.
    return false;
}

// bytes must hold at least 12 readable bytes. The CRC is computed with its own field set to zero,
// hence the local copy.
bool IsVersion1ControlFrame(const uint8_t* bytes)
{
    if (bytes[0] != 0xA5 || bytes[1] != 0xC3 || bytes[2] < 2 || bytes[2] > 4 || bytes[8] != 0 || bytes[9] != 0)
        return false;
    uint8_t header[12];
    std::copy(bytes, bytes + 12, header);
    header[10] = header[11] = 0;
    return LinkCrc16(header, 12) == Get16(bytes + 10);
}
