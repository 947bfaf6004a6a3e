#pragma once
// ISecretStore: where the SMTP password and the webhook token are kept, never
// in Orvane.conf. The desktop's secret store (the Secret Service over D-Bus,
// through libsecret) where one runs; otherwise a file readable only by the
// user (mode 0600, in a directory of mode 0700), with a warning that says so.
// Values are never logged or traced.

#include <QString>

#include <memory>

class ISecretStore
{
public:
    virtual ~ISecretStore() = default;
    // false when name is not stored (value unchanged).
    virtual bool Read(const QString& name, QString& value) = 0;
    // An empty value removes the secret. false with a reason when not stored.
    virtual bool Write(const QString& name, const QString& value, QString* reason = nullptr) = 0;
    // Where the secrets are, for the dialog ("the desktop secret store", a path).
    virtual QString Describe() const = 0;
    // A warning for the user, empty when none: the file fallback is in use.
    virtual QString Warning() const { return QString(); }
};

namespace SecretName {
constexpr const char* SmtpPassword = "smtp-password";
constexpr const char* WebhookToken = "webhook-token";
} // namespace SecretName

// The secret file fallback.
class CFileSecretStore : public ISecretStore
{
public:
    explicit CFileSecretStore(QString path);
    bool Read(const QString& name, QString& value) override;
    bool Write(const QString& name, const QString& value, QString* reason = nullptr) override;
    QString Describe() const override { return m_path; }
    QString Warning() const override;
    const QString& GetPath() const { return m_path; }

private:
    QString m_path;
};

// The desktop secret store when one answers on the session bus, else the file
// at fallbackFile.
std::unique_ptr<ISecretStore> CreateSecretStore(const QString& fallbackFile);
// Whether a desktop secret store answers (false without a session bus).
bool IsDesktopSecretStoreAvailable();
