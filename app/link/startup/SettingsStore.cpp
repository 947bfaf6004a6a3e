/*
 * Keeps single settings as values in INI files, reached through QSettings. A read turns key and
 * name into one QSettings key and looks in the user's file first, then in the system files; a
 * write goes to the user's file alone. File paths are worked out anew at each call, so a change of
 * the roots also reaches stores that already exist. The roots, the first write failure and the
 * warnings already told are shared by the whole process under one mutex. That mutex is not
 * recursive: code holding it must not call a function that locks it again.
 */
#include "link/startup/SettingsStore.h"

#include "data/Utf8.h"
#include "qttext/QtText.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>

using QtText::ToCString;
using QtText::ToQString;

namespace {

// The flag, not the text, tells whether the roots were replaced, so an empty root given on purpose
// still counts as an override.
struct ConfigRoots
{
    bool overridden = false;
    std::string user;
    std::string system;
};

std::mutex& RootsMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Returns a reference to shared state: hold RootsMutex for as long as it is used.
ConfigRoots& Roots()
{
    static ConfigRoots roots;
    return roots;
}

// The first write of the process that failed, as "file: reason".
CString& WriteFailure()
{
    static CString failure;
    return failure;
}

// Later failures are dropped until ClearWriteFailure empties the text, so what is kept is the
// first cause and not its consequences.
void RecordWriteFailure(const std::string& file, const CString& reason)
{
    std::lock_guard<std::mutex> lock(RootsMutex());
    if (WriteFailure().IsEmpty())
        WriteFailure() = file + ": " + reason;
}

// Each problem of a file is told once, not at every value read.
void Warn(const std::string& file, const CString& text)
{
    static std::set<std::string> told;
    {
        // The lock covers only the set; the block ends before the slow output to stderr. File and
        // text together form the entry, so a second, different problem of the same file is still
        // told.
        std::lock_guard<std::mutex> lock(RootsMutex());
        if (!told.insert(file + "\n" + text).second)
            return;
    }
    std::fprintf(stderr, "settings: %s: %s\n", file.c_str(), text.c_str());
}

// A settings file this large is not one the program wrote: reading it (at
// every start) and rewriting it (at every exit) would take long.
bool IsTooLarge(const std::string& file)
{
    struct stat status = {};
    // A file that cannot be examined, such as one not made yet, counts as small enough; otherwise
    // the first write could never create it. A file of exactly the limit also passes.
    if (::stat(file.c_str(), &status) != 0 || static_cast<size_t>(status.st_size) <= CSettingsStore::kMaxFileBytes)
        return false;
    Warn(file, QuelFormat("larger than %zu KB, not read and not written", CSettingsStore::kMaxFileBytes / 1024));
    return true;
}

bool IsUtf8(const CString& text)
{
    return Utf8::IsValid(text);
}

QString UserRoot()
{
    {
        // The inner block releases the mutex before Qt is asked for the standard location.
        std::lock_guard<std::mutex> lock(RootsMutex());
        if (Roots().overridden)
            return QString::fromStdString(Roots().user);
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QStringList SystemRoots()
{
    {
        std::lock_guard<std::mutex> lock(RootsMutex());
        // An override replaces the whole search: neither the program's own prefix nor
        // XDG_CONFIG_DIRS is looked at.
        if (Roots().overridden)
            return { QString::fromStdString(Roots().system) };
    }
    QStringList roots;
    // A program installed below a prefix of its own reads the system file
    // the installer wrote there (<prefix>/etc/xdg) first.
    if (QCoreApplication::instance()) {
        // For a program in /opt/x/bin this gives /opt/x/etc/xdg. The application directory is
        // known only once the QCoreApplication exists, hence the test before it.
        const QString own = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../etc/xdg"));
        if (QDir(own).exists())
            roots << own;
    }
    for (const QString& dir : qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            roots << dir;
    // The fallback applies only when neither the prefix nor the environment gave a directory.
    if (roots.isEmpty())
        roots << QStringLiteral("/etc/xdg");
    return roots;
}

QString FileName(CSettingsStore::Backend backend)
{
    // The leading slash belongs to the name because callers append it directly to a root.
    return backend == CSettingsStore::Backend::Registry ? QStringLiteral("/Dovetal/Orvane.conf")
                                                        : QStringLiteral("/Dovetal/ORVSYS.INI");
}

bool StartsWithCode(const CString& text, size_t pos)
{
    // Two characters must follow the "%", so a "%2" at the end of a name is no code and stays as
    // it is.
    if (pos + 2 >= text.size())
        return false;
    const char a = text[pos + 1];
    const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(text[pos + 2])));
    return a == '2' && (b == 'F' || b == '5');
}

// QSettings takes "/" as a group separator; names keep theirs as "%2F". A "%"
// that would read as such a code is itself written "%25"; every other "%" stays.
QString EncodeName(const CString& name)
{
    // "a/b%2Fc%d" becomes "a%2Fb%252Fc%d": the slash is coded, the "%" before "2F" is escaped and
    // the last "%" stays. Without the escape, the names "a/b" and "a%2Fb" would share one key.
    CString out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '/')
            out += "%2F";
        else if (name[i] == '%' && StartsWithCode(name, i))
            out += "%25";
        else
            out += name[i];
    }
    return ToQString(out);
}

// The QSettings key of a value, or nothing when the key path is not ours.
std::optional<QString> SettingsKey(CSettingsStore::Backend backend, const CString& key, const CString& name)
{
    if (name.IsEmpty())
        return std::nullopt;
    QString group;
    if (backend == CSettingsStore::Backend::ProfileFile) {
        if (key.IsEmpty())
            return std::nullopt;
        // The section name is encoded as one piece, so a slash in it does not open a nested group.
        group = EncodeName(key);
    } else {
        // Registry key names are compared without regard to case.
        const CString root(CSettingsStore::RootKey);
        if (key.size() < root.size() || CString(key.substr(0, root.size())).CompareNoCase(root.c_str()) != 0)
            return std::nullopt;
        const CString rest = key.Mid(static_cast<int>(root.size()));
        if (!rest.IsEmpty() && rest[0] != '\\')
            return std::nullopt; // "SOFTWARE\Dovetal\OrvaneX"
        size_t begin = 0;
        // Splits the rest at backslashes into groups, so "\A\B" below the root becomes "A/B".
        // Empty pieces from doubled or trailing backslashes are skipped. Setting begin to one past
        // the end finishes the loop, also when rest is empty; the value then has no group at all.
        while (begin <= rest.size()) {
            size_t end = rest.find('\\', begin);
            if (end == CString::npos)
                end = rest.size();
            if (end > begin) {
                if (!group.isEmpty())
                    group += QLatin1Char('/');
                group += EncodeName(CString(rest.substr(begin, end - begin)));
            }
            begin = end + 1;
        }
    }
    const QString valueName = EncodeName(name);
    return group.isEmpty() ? valueName : group + QLatin1Char('/') + valueName;
}

// The value as text from the first file that has it.
std::optional<CString> ReadText(const CSettingsStore& store, const CString& key, const CString& name)
{
    const std::optional<QString> settingsKey = SettingsKey(store.GetBackend(), key, name);
    if (!settingsKey)
        return std::nullopt;
    // The order is the precedence: a value in the user's file hides the same value in a system
    // file.
    std::vector<std::string> files { store.GetUserFile() };
    for (const std::string& file : store.GetSystemFiles())
        files.push_back(file);
    for (const std::string& file : files) {
        if (IsTooLarge(file))
            continue;
        QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
        // A file that is missing, unreadable or without the key passes the search on to the next
        // one. Once a file has the key the search ends there, even if its value is then refused.
        if (settings.status() != QSettings::NoError || !settings.contains(*settingsKey))
            continue;
        const QVariant value = settings.value(*settingsKey);
        // Bytes that are not UTF-8 (a path in another encoding) are stored as such.
        if (value.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
            if (static_cast<size_t>(bytes.size()) > CSettingsStore::kMaxValueBytes) {
                Warn(file, "a value over the size limit is ignored: " + ToCString(*settingsKey));
                return std::nullopt;
            }
            return CString(bytes.constData(), static_cast<size_t>(bytes.size()));
        }
        // An unquoted text with commas (a hand-written file) reads as a list.
        if (value.typeId() == QMetaType::QStringList)
            return ToCString(value.toStringList().join(QStringLiteral(", ")));
        if (!value.canConvert<QString>())
            return std::nullopt;
        CString text = ToCString(value.toString());
        if (text.size() > CSettingsStore::kMaxValueBytes) {
            Warn(file, "a value over the size limit is ignored: " + ToCString(*settingsKey));
            return std::nullopt;
        }
        return text;
    }
    return std::nullopt;
}

// Returns 1 only after the value has reached the file. File problems are recorded for
// GetWriteFailure, while a value or key count over its limit is only warned about and leaves that
// record alone.
int Write(const CSettingsStore& store, const CString& key, const CString& name, const QVariant& value)
{
    const std::optional<QString> settingsKey = SettingsKey(store.GetBackend(), key, name);
    if (!settingsKey)
        return 0;
    const std::string file = store.GetUserFile();
    if (IsTooLarge(file)) {
        RecordWriteFailure(file, "the file is too large to be a settings file");
        return 0;
    }
    // Text is measured in UTF-8 bytes, not in QString's UTF-16 units, to match the byte limit that
    // ReadText applies.
    if ((value.typeId() == QMetaType::QString ? static_cast<size_t>(value.toString().toUtf8().size())
                                              : static_cast<size_t>(value.toByteArray().size()))
        > CSettingsStore::kMaxValueBytes) {
        Warn(file, "a value over the size limit is not saved: " + ToCString(*settingsKey));
        return 0;
    }
    QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError || !settings.isWritable()) {
        RecordWriteFailure(file, CString(std::strerror(EACCES)));
        return 0;
    }
    // Only a new key counts against the limit; a value already in a full file can still be
    // changed.
    if (!settings.contains(*settingsKey)
        && static_cast<size_t>(settings.allKeys().size()) >= CSettingsStore::kMaxKeys) {
        Warn(file,
            QuelFormat("holds %zu values, the limit; a new one is not saved: ", CSettingsStore::kMaxKeys)
                + ToCString(*settingsKey));
        return 0;
    }
    settings.setValue(*settingsKey, value);
    // setValue changes only the copy in memory. Syncing here makes the status below tell the
    // outcome of this very write.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        RecordWriteFailure(file, "cannot be written (read-only, or no space left)");
        return 0;
    }
    return 1;
}

} // namespace

// Opens no file: each read or write makes its own QSettings object.
CSettingsStore::CSettingsStore(Backend backend)
    : m_backend(backend)
{ }

std::string CSettingsStore::GetUserFile() const
{
    return (UserRoot() + FileName(m_backend)).toStdString();
}

std::vector<std::string> CSettingsStore::GetSystemFiles() const
{
    std::vector<std::string> files;
    for (const QString& root : SystemRoots())
        files.push_back((root + FileName(m_backend)).toStdString());
    return files;
}

// Leaves value untouched when it returns 0, so a caller can put its default there beforehand. A
// stored empty text counts as found and returns 1.
int CSettingsStore::ReadString(const CString& key, const CString& name, CString& value) const
{
    const std::optional<CString> text = ReadText(*this, key, name);
    if (!text)
        return 0;
    value = *text;
    return 1;
}

int CSettingsStore::ReadNumber(const CString& key, const CString& name, int& value) const
{
    const std::optional<CString> text = ReadText(*this, key, name);
    if (!text || text->IsEmpty())
        return 0;
    std::int64_t number = 0;
    const char* end = text->data() + text->size();
    const auto [last, error] = std::from_chars(text->data(), end, number);
    // The whole text must be a decimal number, so "12 " and "0x10" are refused. 4294967295 passes
    // and becomes -1 below; 4294967296 does not pass.
    if (error != std::errc() || last != end || number < INT32_MIN || number > UINT32_MAX)
        return 0;
    // Values above the signed range are 32-bit patterns, as a registry number holds them.
    value = static_cast<int>(static_cast<std::uint32_t>(number));
    return 1;
}

int CSettingsStore::WriteString(const CString& key, const CString& name, const CString& value)
{
    // Decoding such bytes as UTF-8 would replace the invalid ones. Stored as a byte array, they
    // come back unchanged through ReadText.
    if (!IsUtf8(value))
        return Write(*this, key, name, QByteArray(value.data(), static_cast<qsizetype>(value.size())));
    return Write(*this, key, name, QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
}

// The INI file holds the number as decimal text, which ReadNumber parses again; a negative one
// returns with its sign.
int CSettingsStore::WriteNumber(const CString& key, const CString& name, int value)
{
    return Write(*this, key, name, value);
}

// Asks for access rights without creating anything, so a later write can still fail, for instance
// on a full disk. The reason is optional and is set only when the answer is 0.
int CSettingsStore::CanWrite(CString* reason) const
{
    const std::string file = GetUserFile();
    std::string probe = file;
    int mode = W_OK;
    // A missing file is made in the nearest directory that exists.
    while (::access(probe.c_str(), F_OK) != 0) {
        const size_t slash = probe.rfind('/');
        if (slash == std::string::npos || slash == 0) {
            probe = slash == 0 ? "/" : ".";
            break;
        }
        // Climbs one directory per pass. If both the file and its Dovetal directory are missing,
        // the config root is what gets tested. Making an entry in a directory takes search
        // permission as well as write permission, hence the wider mode.
        probe.resize(slash);
        mode = W_OK | X_OK;
    }
    if (::access(probe.c_str(), mode) == 0)
        return 1;
    if (reason)
        *reason = file + ": " + std::strerror(errno);
    return 0;
}

CString CSettingsStore::GetWriteFailure()
{
    // The copy is made while the lock is held, so the caller's text does not change under a later
    // failure.
    std::lock_guard<std::mutex> lock(RootsMutex());
    return WriteFailure();
}

// Makes room for the next failure to be recorded. Warnings already told stay told.
void CSettingsStore::ClearWriteFailure()
{
    std::lock_guard<std::mutex> lock(RootsMutex());
    WriteFailure().Empty();
}

// Affects all stores of the process from their next call on, of either backend.
void CSettingsStore::SetConfigRoots(const std::string& userRoot, const std::string& systemRoot)
{
    std::lock_guard<std::mutex> lock(RootsMutex());
    Roots() = { true, userRoot, systemRoot };
}

void CSettingsStore::ResetConfigRoots()
{
    std::lock_guard<std::mutex> lock(RootsMutex());
    // The default value has the override flag off, which brings back the standard locations.
    Roots() = {};
}
