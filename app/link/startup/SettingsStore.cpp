#include "link/startup/SettingsStore.h"

#include "qttext/QtText.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <mutex>
#include <optional>

using QtText::ToQString;
using QtText::ToCString;

namespace {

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

ConfigRoots& Roots()
{
    static ConfigRoots roots;
    return roots;
}

QString UserRoot()
{
    {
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
        if (Roots().overridden)
            return { QString::fromStdString(Roots().system) };
    }
    QStringList roots;
    // A program installed below a prefix of its own reads the system file
    // the installer wrote there (<prefix>/etc/xdg) first.
    if (QCoreApplication::instance()) {
        const QString own = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../etc/xdg"));
        if (QDir(own).exists())
            roots << own;
    }
    for (const QString& dir : qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            roots << dir;
    if (roots.isEmpty())
        roots << QStringLiteral("/etc/xdg");
    return roots;
}

QString FileName(CSettingsStore::Backend backend)
{
    return backend == CSettingsStore::Backend::Registry ? QStringLiteral("/Dovetal/Orvane.conf")
                                                        : QStringLiteral("/Dovetal/ORVSYS.INI");
}

bool StartsWithCode(const CString& text, size_t pos)
{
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
    std::vector<std::string> files { store.GetUserFile() };
    for (const std::string& file : store.GetSystemFiles())
        files.push_back(file);
    for (const std::string& file : files) {
        QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
        if (settings.status() != QSettings::NoError || !settings.contains(*settingsKey))
            continue;
        const QVariant value = settings.value(*settingsKey);
        // An unquoted text with commas (a hand-written file) reads as a list.
        if (value.typeId() == QMetaType::QStringList)
            return ToCString(value.toStringList().join(QStringLiteral(", ")));
        if (!value.canConvert<QString>())
            return std::nullopt;
        return ToCString(value.toString());
    }
    return std::nullopt;
}

int Write(const CSettingsStore& store, const CString& key, const CString& name, const QVariant& value)
{
    const std::optional<QString> settingsKey = SettingsKey(store.GetBackend(), key, name);
    if (!settingsKey)
        return 0;
    QSettings settings(QString::fromStdString(store.GetUserFile()), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError || !settings.isWritable())
        return 0;
    settings.setValue(*settingsKey, value);
    settings.sync();
    return settings.status() == QSettings::NoError ? 1 : 0;
}

} // namespace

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
    if (error != std::errc() || last != end || number < INT32_MIN || number > UINT32_MAX)
        return 0;
    // Values above the signed range are 32-bit patterns, as a registry number holds them.
    value = static_cast<int>(static_cast<std::uint32_t>(number));
    return 1;
}

int CSettingsStore::WriteString(const CString& key, const CString& name, const CString& value)
{
    return Write(*this, key, name, ToQString(value));
}

int CSettingsStore::WriteNumber(const CString& key, const CString& name, int value)
{
    return Write(*this, key, name, value);
}

void CSettingsStore::SetConfigRoots(const std::string& userRoot, const std::string& systemRoot)
{
    std::lock_guard<std::mutex> lock(RootsMutex());
    Roots() = { true, userRoot, systemRoot };
}

void CSettingsStore::ResetConfigRoots()
{
    std::lock_guard<std::mutex> lock(RootsMutex());
    Roots() = {};
}
