/*
 * Maps service names to socket paths in a per-user directory, and back. InterAppSocketPath encodes
 * the name and joins it to the directory that InterAppRuntimeDir creates and checks; listing goes
 * the other way and decodes the file names found there. Nothing is cached, so each path lookup
 * reads the environment and checks the directory again. A listed socket may have no listener,
 * which InterAppServiceAnswers finds out by connecting.
 */
#include "interapp/InterAppAddress.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool IsPlain(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
        || c == '-';
}

// Lower-case digits give -1, since the encoder writes upper case only.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string Base()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative path would depend on the working directory, so client and server could look in
    // different places; it is treated as unset.
    if (runtime && runtime[0] == '/')
        return std::string(runtime) + "/orvane";
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/orvane-" + std::to_string(static_cast<unsigned long>(getuid()));
}

} // namespace

std::string InterAppSocketName(const std::string& service)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string name;
    for (unsigned char c : service) {
        // A leading dot is encoded too: "." and ".." never name a directory.
        if (IsPlain(c) && !(c == '.' && name.empty())) {
            name += static_cast<char>(c);
        } else {
            name += '%';
            // c is unsigned, so the shift gives 0 to 15 for bytes above 127 too. ':' is 0x3A and
            // becomes "%3A".
            name += digits[c >> 4];
            name += digits[c & 0xF];
        }
    }
    return name;
}

// Decodes, then encodes the result and compares: "%41" decodes to "A", but "A" is written plainly,
// so "%41" is refused. On false, service may hold a partial name.
bool InterAppServiceFromSocketName(const std::string& name, std::string& service)
{
    service.clear();
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (IsPlain(c)) {
            service += static_cast<char>(c);
            continue;
        }
        // Both digits must be present: in "a%3" the "%" is at 1, and 1 + 2 reaches the size of 3.
        if (c != '%' || i + 2 >= name.size())
            return false;
        const int high = HexValue(name[i + 1]);
        const int low = HexValue(name[i + 2]);
        if (high < 0 || low < 0)
            return false;
        service += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Only the one spelling the server would make names a service.
    return !service.empty() && InterAppSocketName(service) == name;
}

int InterAppRuntimeDir(std::string& dir, std::string& error)
{
    dir = Base();
    // An existing directory is no error here; the checks below decide whether it is acceptable.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot create " + dir + ": " + std::strerror(errno);
        return 0;
    }
    struct stat st;
    // lstat does not follow a link, so a link to a directory fails the S_ISDIR test.
    if (lstat(dir.c_str(), &st) != 0) {
        error = "cannot examine " + dir + ": " + std::strerror(errno);
        return 0;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
        error = dir + " is not a directory of this user";
        return 0;
    }
    // One group or other bit is enough to refuse: 0750 & 077 leaves 050.
    if ((st.st_mode & 077) != 0) {
        error = dir + " is open to other users (mode must be 0700)";
        return 0;
    }
    return 1;
}

int InterAppSocketPath(const std::string& service, std::string& path, std::string& error)
{
    const std::string name = InterAppSocketName(service);
    if (name.empty()) {
        error = "empty service name";
        return 0;
    }
    std::string dir;
    if (!InterAppRuntimeDir(dir, error))
        return 0;
    path = dir + "/" + name;
    // An equal size is refused too, as sun_path needs a byte for the final NUL.
    if (path.size() >= sizeof(sockaddr_un::sun_path)) {
        error = "socket path too long for service " + service + ": " + path;
        return 0;
    }
    return 1;
}

std::vector<std::string> InterAppListServices()
{
    std::vector<std::string> services;
    std::string dir, error;
    // An unusable directory gives an empty list; the reason is dropped.
    if (!InterAppRuntimeDir(dir, error))
        return services;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return services;
    while (dirent* entry = readdir(d)) {
        struct stat st;
        const std::string path = dir + "/" + entry->d_name;
        std::string service;
        // Leaves out "." and "..", files that are not sockets and names that do not decode.
        if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)
            && InterAppServiceFromSocketName(entry->d_name, service))
            services.push_back(service);
    }
    closedir(d);
    std::sort(services.begin(), services.end());
    return services;
}

// Opens a real connection and closes it without sending a frame, so a running server sees a client
// come and go.
bool InterAppServiceAnswers(const std::string& service)
{
    std::string path, error;
    if (!InterAppSocketPath(service, path, error))
        return false;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A socket file without a listener refuses at once.
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}
