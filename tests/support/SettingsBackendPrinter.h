#pragma once
// How a settings backend is named in a parametrised test's name and messages.

#include "link/startup/SettingsStore.h"

#include <ostream>

inline void PrintTo(CSettingsStore::Backend backend, std::ostream* os)
{
    *os << (backend == CSettingsStore::Backend::Registry ? "registry" : "profile");
}
