// Reads arbitrary bytes as a file archive and as a string archive, the way the
// record readers do: signature, block loop, labelled lines of mixed values,
// raw data after the marker.

#include "FuzzFiles.h"
#include "quelio/ArchiveFile.h"
#include "quelio/ArchiveString.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

void ReadLikeARecordReader(CQuelArchive& in)
{
    char signature[14];
    in.Read(signature, sizeof signature);
    CString name, label, text;
    int i = 0;
    float f = 0;
    unsigned char b = 0;
    for (int blocks = 0; blocks < 10000; ++blocks) {
        int result = in.ReadBlockName(&name);
        if (result == -1)
            break;
        for (int line = 0; line < 4; ++line) {
            in >> label >> i >> f >> text >> b >> "\r\n";
        }
        if (name == "RawData") {
            in.Seek(1, 1);
            unsigned char sample[4];
            for (int k = 0; k < i && k < 4096; ++k)
                if (in.Read(sample, 4) != 4)
                    break;
        }
    }
    in >> label >> "\r\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CArchiveString text(CString(reinterpret_cast<const char*>(data), size));
    ReadLikeARecordReader(text);

    static const std::string path = FuzzTempPath();
    if (FuzzWriteFile(path, data, size)) {
        CArchiveFile file;
        if (file.Open(path.c_str(), 0))
            ReadLikeARecordReader(file);
    }
    return 0;
}
