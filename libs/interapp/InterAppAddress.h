#pragma once
// Where a service's socket lives. Each service has one local socket, named
// after the service, in a directory private to the user:
//   $XDG_RUNTIME_DIR/orvane             when XDG_RUNTIME_DIR is set (absolute), else
//   ${TMPDIR:-/tmp}/orvane-<uid>
// The directory is created with mode 0700 and must be a real directory (not a
// link) owned by the user with no access for group or others; anything else
// is refused, so no other user can plant or read a socket there.
// The socket's file name is the service name with every byte other than
// A-Z a-z 0-9 "." "_" "-" written as "%" and two upper-case hex digits
// ("Gravik-COM2:" -> "Gravik-COM2%3A"); a leading "." is written as "%2E", so
// no service name can name "." or "..".

#include <string>
#include <vector>

// The file name of service's socket; empty for an empty service name.
std::string InterAppSocketName(const std::string& service);
// The service named by a socket file name; false when name is not one.
bool InterAppServiceFromSocketName(const std::string& name, std::string& service);

// The runtime directory, created when missing. 0 with error set when it
// cannot be made or is not private to the user.
int InterAppRuntimeDir(std::string& dir, std::string& error);
// The full path of service's socket (the runtime directory checked as above).
int InterAppSocketPath(const std::string& service, std::string& path, std::string& error);
// The services whose sockets are in the runtime directory, sorted.
std::vector<std::string> InterAppListServices();
// Whether something accepts connections on service's socket. A program that
// was killed leaves its socket file behind; nothing answers there.
bool InterAppServiceAnswers(const std::string& service);
