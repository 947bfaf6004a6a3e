/*
 * Turns the command line into a CSimOptions, whose initialisers stand for whatever is not given.
 * ParseSimOptions walks the arguments once from left to right, fetches an option's value with a
 * small lambda, converts numbers with two strict parsers and narrows them to the field's type. The
 * first bad argument ends the walk with a message and 0, and fields set before it keep their new
 * values. An option given twice takes the later value.
 */
#include "peregrix-sim/SimOptions.h"

#include <charconv>
#include <cstdlib>

namespace {

// Accepts the text only if all of it is a number: "1.5x", an empty string, a leading space and a
// leading "+" all fail. The decimal point is a dot whatever the locale.
bool ParseDouble(const std::string& text, double& value)
{
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    return ec == std::errc() && ptr == end;
}

// Reads decimal, or hexadecimal after 0x: "0x1F" gives 31. A sign is refused, so "-1" fails
// instead of wrapping to a huge value, and a number too large for unsigned long fails too.
bool ParseUnsigned(const std::string& text, unsigned long& value)
{
    int base = 10;
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    // from_chars does not take a 0x prefix itself, so it is skipped here. A bare "0x" is too short
    // for this branch and then fails as decimal, because the x is left over.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        begin += 2;
    }
    auto [ptr, ec] = std::from_chars(begin, end, value, base);
    return ec == std::errc() && ptr == end && begin != end;
}

} // namespace

// The defaults quoted in this text are typed by hand, so a changed initialiser in CSimOptions has
// to be changed here as well.
const char* SimUsage()
{
    return "Usage: peregrix-sim [options]\n"
           "A simulated Peregrix field GC on a pseudo-terminal.\n"
           "  --link PATH        make PATH a symbolic link to the instrument's terminal\n"
           "  --modem-link PATH  also emulate a Hayes modem on a terminal linked from PATH\n"
           "  --serial TEXT      serial number (default PGX-10417, at most 16 characters)\n"
           "  --speed X          run analyses X times faster than the instrument (default 1)\n"
           "  --log N[,M]        start with N GC and M TVOC log entries (M default N/5)\n"
           "  --log-seconds S    length of those GC runs (default: the column's method)\n"
           "  --faults MASK      fault bits to report (decimal or 0x hex)\n"
           "  --alarm-level PPM  alarm concentration of the default assay's compounds (default 25)\n"
           "  --ber RATE         bit error rate on the line, both directions\n"
           "  --drop RATE        share of bytes lost on the line, both directions\n"
           "  --no-ecd           the instrument has no ECD\n"
           "  --seed N           seed of the chromatograms and the line noise (default 1)\n"
           "  --status-ms MS     time between status records (default 1000)\n"
           "  --log-back-to-back send a log download's records without waiting between them\n"
           "  --verbose          print every command received\n"
           "  --help             this text\n";
}

int ParseSimOptions(const std::vector<std::string>& args, CSimOptions& o, bool& help, std::string& error)
{
    help = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves the loop's own index on, so the value is not read again as an option. Whatever
        // follows is taken as the value, even if it starts with dashes.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        double d = 0;
        unsigned long u = 0;
        if (a == "--help" || a == "-h") {
            // The walk goes on after this, so a bad argument later in the line still returns 0
            // with an error.
            help = true;
        } else if (a == "--link") {
            if (!value(o.link))
                return 0;
        } else if (a == "--modem-link") {
            if (!value(o.modemLink))
                return 0;
        } else if (a == "--serial") {
            if (!value(o.serial))
                return 0;
            if (o.serial.empty() || o.serial.size() > 16) {
                error = "--serial takes 1 to 16 characters";
                return 0;
            }
        } else if (a == "--speed") {
            if (!value(v))
                return 0;
            // Written as !(d > 0) so that "nan", which from_chars accepts, is refused along with
            // zero and negative numbers.
            if (!ParseDouble(v, d) || !(d > 0) || d > 10000) {
                error = "--speed takes a factor above 0 and up to 10000";
                return 0;
            }
            o.speed = d;
        } else if (a == "--alarm-level") {
            if (!value(v))
                return 0;
            // Zero is allowed here, unlike for the speed; the negated test again refuses "nan".
            if (!ParseDouble(v, d) || !(d >= 0) || d > 1e6) {
                error = "--alarm-level takes a concentration from 0 to 1000000 ppm";
                return 0;
            }
            o.alarmLevel = static_cast<float>(d);
        } else if (a == "--log") {
            if (!value(v))
                return 0;
            size_t comma = v.find(',');
            unsigned long gc = 0, voc = 0;
            // Without a comma, substr(0, npos) is the whole text. "40,3" gives 40 and 3, while
            // "40," fails because the second part is empty.
            if (!ParseUnsigned(v.substr(0, comma), gc) || gc > 1000
                || (comma != std::string::npos && (!ParseUnsigned(v.substr(comma + 1), voc) || voc > 1000))) {
                error = "--log takes N or N,M with counts up to 1000";
                return 0;
            }
            o.logEntries = static_cast<int>(gc);
            // -1 makes LogVocEntries() derive the count: "--log 40" gives 40 / 5 = 8 TVOC entries,
            // whereas "--log 40,0" gives none.
            o.logVocEntries = comma == std::string::npos ? -1 : static_cast<int>(voc);
        } else if (a == "--log-seconds") {
            if (!value(v))
                return 0;
            if (!ParseDouble(v, d) || d < 1 || d > 3600) {
                error = "--log-seconds takes 1 to 3600";
                return 0;
            }
            o.logRunSeconds = d;
        } else if (a == "--faults") {
            if (!value(v))
                return 0;
            // The limit is what fits the uint8_t field; a larger mask would lose its upper bits in
            // the cast.
            if (!ParseUnsigned(v, u) || u > 0xFF) {
                error = "--faults takes a mask from 0 to 0xFF";
                return 0;
            }
            o.faults = static_cast<uint8_t>(u);
        } else if (a == "--ber" || a == "--drop") {
            if (!value(v))
                return 0;
            if (!ParseDouble(v, d) || d < 0 || d > 0.5) {
                error = a + " takes a rate from 0 to 0.5";
                return 0;
            }
            (a == "--ber" ? o.bitErrorRate : o.dropRate) = d;
        } else if (a == "--no-ecd") {
            o.ecdFitted = false;
        } else if (a == "--seed") {
            if (!value(v))
                return 0;
            // unsigned long may be 64 bits wide, so the value is checked before it is narrowed to
            // 32.
            if (!ParseUnsigned(v, u) || u > 0xFFFFFFFFul) {
                error = "--seed takes a number";
                return 0;
            }
            o.seed = static_cast<uint32_t>(u);
        } else if (a == "--status-ms") {
            if (!value(v))
                return 0;
            if (!ParseUnsigned(v, u) || u < 50 || u > 60000) {
                error = "--status-ms takes 50 to 60000";
                return 0;
            }
            o.statusIntervalMs = static_cast<int>(u);
        } else if (a == "--log-back-to-back") {
            o.logBackToBack = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else {
            error = "unknown argument: " + a;
            return 0;
        }
    }
    return 1;
}
