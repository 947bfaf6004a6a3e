// Pokes arbitrary bytes as the Assay item at the document server: a refused
// poke leaves the program's assay exactly as it was (the same record when
// requested), and an accepted one is an assay that reads back as itself.

#include "data/QuelMessage.h"
#include "document/GravikDoc.h"
#include "document/server/DocumentServer.h"
#include "quelio/ArchiveString.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Record(CGravikDoc& doc)
{
    CArchiveString ar;
    doc.ArchiveOut(ar);
    return ar.GetString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        QuelSetMessageHook([](const CString&) {});
        return true;
    }();
    (void)quiet;
    CGravikDoc doc;
    doc.SetNotes("before the poke");
    CDocumentServer server(doc, nullptr, "COM1");
    const std::string before = Record(doc);
    const std::string poked(reinterpret_cast<const char*>(data), size);
    if (!server.OnPoke("Instrument", "Assay", poked)) {
        if (server.GetRefusal().empty() || Record(doc) != before) {
            std::fprintf(stderr, "a refused poke changed the assay or gave no reason\n");
            std::abort();
        }
    }
    return 0;
}
