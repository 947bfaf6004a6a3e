#pragma once
// What a Qt test program sets up before its application object: the
// offscreen platform unless one is chosen, and, when XDG_RUNTIME_DIR is unset
// (CI, a root shell, the test listing at build time), a private runtime
// directory of its own (mode 0700), removed at exit, so that Qt has nothing
// to warn about.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

inline void PrepareQtTestEnvironment()
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return;
    static std::string made;
    if (!made.empty())
        return;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvane-test-runtime-XXXXXX";
    if (!mkdtemp(pattern.data())) // mkdtemp makes it 0700
        return;
    made = pattern;
    setenv("XDG_RUNTIME_DIR", made.c_str(), 1);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(made, ec);
    });
}
