// Reads arbitrary bytes as a folder's role file. The roles read are saved and
// read again: that must give the same roles.

#include "qc/SampleRoles.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

// A private directory, on a memory file system when there is one.
std::string WorkDirectory()
{
    std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/orvane-fuzz-roles-XXXXXX";
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string("/tmp");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string dir = WorkDirectory();
    static const std::string path = dir + "/" + CSampleRoles::kFileName;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    CSampleRoles roles;
    if (!roles.Load(dir))
        return 0;
    CSampleRoles again;
    if (!roles.Save(dir) || !again.Load(dir) || again.All() != roles.All()) {
        std::fprintf(stderr, "roles that read do not read back as written\n");
        std::abort();
    }
    return 0;
}
