#pragma once
// CSettingsStore: the program's persistent settings, with the semantics of the
// system registry the program was designed around: a key path holds named
// string and 32-bit number values; reading a missing value leaves the caller's
// default in place; writing creates the key.
//
// Two backends, both INI files written through QSettings:
// - Registry: key paths "SOFTWARE\Dovetal\Orvane" and its subkeys, such as
//   "SOFTWARE\Dovetal\Orvane\LogView". Values of the root key are the file's
//   top-level entries; each subkey is a group ([LogView]). The user file is
//   $XDG_CONFIG_HOME/Dovetal/Orvane.conf (~/.config/Dovetal/Orvane.conf); values
//   missing there are read from the system files <dir>/Dovetal/Orvane.conf for
//   each dir of $XDG_CONFIG_DIRS (/etc/xdg when unset), which the installer may
//   write. Other key paths are refused (0).
// - Profile file "ORVSYS.INI": the key is a section name ("Setup"). The user
//   file lives beside the registry file, $XDG_CONFIG_HOME/Dovetal/ORVSYS.INI,
//   with the same system fallback <dir>/Dovetal/ORVSYS.INI.
// Writes go to the user file only (replaced atomically); reads take the value
// from the first file that has it.
//
// Names and values are kept exactly: blanks (leading and trailing), "(", ")",
// "%", "-", "\" and "/" in value names and trailing blanks in values all round
// trip. QSettings encodes unusual characters of names as %XX in the file; a "/"
// in a name (which QSettings would take as a group separator) is stored as
// "%2F", and a "%" that is followed by "2F" or "25" as "%25", before that
// encoding. Texts are UTF-8.
//
// Stored forms: strings as text, numbers in decimal. The files have no types:
// ReadString of a number gives its decimal text; ReadNumber of a text that is
// not a whole decimal number (optional "-", digits, in the range of a signed or
// unsigned 32-bit number) fails and leaves the default. Empty names are refused.
// Texts are bytes: a value that is not UTF-8 (a path in another encoding) is
// stored as a byte array and reads back byte for byte.
//
// Limits, far above what the program stores: a value of more than
// kMaxValueBytes is ignored (read) or not saved (written), a new value is not
// added to a file of kMaxKeys values, and a file larger than kMaxFileBytes is
// neither read nor written; each with a warning on standard error. A write
// that fails is recorded (GetWriteFailure) so the program can report it.

#include "quelio/CString.h"

#include <string>
#include <vector>

class CSettingsStore
{
public:
    enum class Backend { Registry, ProfileFile };

    explicit CSettingsStore(Backend backend = Backend::Registry);

    // Each returns 1 when the value was found (and stored into value), else 0
    // with value unchanged.
    int ReadString(const CString& key, const CString& name, CString& value) const;
    int ReadNumber(const CString& key, const CString& name, int& value) const;
    // Each returns 1 when the value was written to the user file.
    int WriteString(const CString& key, const CString& name, const CString& value);
    int WriteNumber(const CString& key, const CString& name, int value);

    Backend GetBackend() const { return m_backend; }
    // The file written, and the fallback files read in order after it.
    std::string GetUserFile() const;
    std::vector<std::string> GetSystemFiles() const;

    // Test seam: puts the user and system configuration roots (the directories
    // that hold "Dovetal/") at the given places for every store of the process.
    static void SetConfigRoots(const std::string& userRoot, const std::string& systemRoot);
    // Back to the XDG locations.
    static void ResetConfigRoots();

    // 1 when the user file can be written (it, or the directory that will
    // hold it, is writable); else 0 with the reason ("file: permission denied").
    int CanWrite(CString* reason) const;

    // The first write of the process that failed, as "file: reason"; empty
    // when none did.
    static CString GetWriteFailure();
    static void ClearWriteFailure();

    static constexpr size_t kMaxValueBytes = 64 * 1024;
    static constexpr size_t kMaxKeys = 10000;
    static constexpr size_t kMaxFileBytes = 1024 * 1024;

    static constexpr const char* RootKey = "SOFTWARE\\Dovetal\\Orvane";
    static constexpr const char* ProfileSection = "Setup";

private:
    Backend m_backend;
};
