// The desktop secret store comes first: glib's headers use "signals" as a
// name, which Qt defines as a keyword.
#include <libsecret/secret.h>

#include "link/notify/SecretStore.h"

#include "link/notify/DeliveryQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Built once, on first use. Items are found by the schema name and the "name" attribute, so
// changing either would hide secrets stored earlier. The zero initialisation also ends the
// attribute list, which libsecret reads up to the first entry without a name.
const SecretSchema* Schema()
{
    static const SecretSchema schema = [] {
        SecretSchema made {};
        made.name = "org.dovetal.Orvane.Notification";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = { "name", SECRET_SCHEMA_ATTRIBUTE_STRING };
        return made;
    }();
    return &schema;
}

// Keeps no state of its own: each call asks the service and blocks until it answers.
class CDesktopSecretStore : public ISecretStore
{
public:
    bool Read(const QString& name, QString& value) override
    {
        GError* error = nullptr;
        // The attribute pairs are variadic, and the last nullptr ends them; without it libsecret
        // would read past the arguments.
        gchar* found
            = secret_password_lookup_sync(Schema(), nullptr, &error, "name", name.toUtf8().constData(), nullptr);
        if (error)
            g_error_free(error);
        // Covers both a missing secret and a failed look-up; the caller sees no difference.
        if (!found)
            return false;
        value = QString::fromUtf8(found);
        // The text belongs to the caller. This function wipes the memory before releasing it,
        // which a plain g_free would not do.
        secret_password_free(found);
        return true;
    }

    bool Write(const QString& name, const QString& value, QString* reason) override
    {
        GError* error = nullptr;
        const QByteArray key = name.toUtf8();
        if (value.isEmpty())
            secret_password_clear_sync(Schema(), nullptr, &error, "name", key.constData(), nullptr);
        else
            secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, ("Orvane notification " + key).constData(),
                value.toUtf8().constData(), nullptr, &error, "name", key.constData(), nullptr);
        // Success is judged by the error alone: clearing a secret that does not exist sets none
        // and so counts as done.
        if (!error)
            return true;
        if (reason)
            *reason = QString::fromUtf8(error->message);
        g_error_free(error);
        return false;
    }

    QString Describe() const override { return QStringLiteral("the desktop secret store"); }
};

// True only for a file holding a JSON object. Other content leaves secrets empty; a failed read
// leaves it untouched.
bool ReadSecretFile(const QString& path, QJsonObject& secrets)
{
    QByteArray bytes;
    if (!ReadNotificationFile(path, bytes, 64 * 1024))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    secrets = document.object();
    return document.isObject();
}

} // namespace

CFileSecretStore::CFileSecretStore(QString path)
    : m_path(std::move(path))
{ }

QString CFileSecretStore::Warning() const
{
    return QStringLiteral("No desktop secret store is running: the SMTP password and the webhook token are kept "
                          "in %1, readable only by you.")
        .arg(m_path);
}

bool CFileSecretStore::Read(const QString& name, QString& value)
{
    const QByteArray path = QFile::encodeName(m_path);
    struct stat status
    { };
    // lstat looks at the path itself, so a symbolic link is refused even when it points to a
    // regular file.
    if (::lstat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    // Someone widened the mode: narrow it again before the secret is used.
    if ((status.st_mode & 077) != 0)
        ::chmod(path.constData(), 0600);
    QJsonObject secrets;
    // A missing name gives an undefined value, which is not a string, so it fails here like an
    // entry of another type, and value stays unchanged.
    if (!ReadSecretFile(m_path, secrets) || !secrets.value(name).isString())
        return false;
    value = secrets.value(name).toString();
    return true;
}

// Prepares the directory and the file's mode first, then reads all secrets, changes one and writes
// the whole object back, so that the other secret survives.
bool CFileSecretStore::Write(const QString& name, const QString& value, QString* reason)
{
    const QString directory = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(directory)) {
        if (reason)
            *reason = QStringLiteral("cannot create %1").arg(directory);
        return false;
    }
    ::chmod(QFile::encodeName(directory).constData(), 0700);
    const QByteArray path = QFile::encodeName(m_path);
    // A new file is made 0600 before anything is in it; the atomic writer then
    // keeps that mode when it replaces the file.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // O_EXCL makes the open fail when the file already exists. That is the usual case after the
    // first write, not an error.
    if (fd >= 0)
        ::close(fd);
    ::chmod(path.constData(), 0600);
    QJsonObject secrets;
    // The result is not needed: a file just created is empty, and secrets then starts as an empty
    // object.
    ReadSecretFile(m_path, secrets);
    if (value.isEmpty())
        secrets.remove(name);
    else
        secrets[name] = value;
    return WriteNotificationFile(m_path, QJsonDocument(secrets).toJson(QJsonDocument::Compact), reason) == 1;
}

// Asks the service for an item that need not exist: "not found" comes back as null without an
// error and still proves that a store answers.
bool IsDesktopSecretStoreAvailable()
{
    // Without a session bus libsecret would try to start one: do not.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // A variable that is set but empty counts as no bus.
    if (!bus || !*bus)
        return false;
    // A look-up answers with an error when no service provides the store.
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, "name", "probe", nullptr);
    // Accepts null, the normal result of this look-up.
    secret_password_free(found);
    if (!error)
        return true;
    g_error_free(error);
    return false;
}

// The choice is made once, here; the returned store does not switch later. Secrets are not copied
// between the two places, so one saved in the file is not found while the desktop store is in use.
std::unique_ptr<ISecretStore> CreateSecretStore(const QString& fallbackFile)
{
    if (IsDesktopSecretStoreAvailable())
        return std::make_unique<CDesktopSecretStore>();
    return std::make_unique<CFileSecretStore>(fallbackFile);
}
