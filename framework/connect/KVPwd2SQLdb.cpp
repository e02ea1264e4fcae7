#include "framework/connect/KVPwd2SQLdb.h"

#include "platform/core/Pbkdf2.h"

namespace {

// Fixed parts of the derivation: changing one changes every user's SQL
// password, so they are not settings.
constexpr int Iterations = 10000;
constexpr int DerivedBytes = 32; // one block of SHA-256: 44 characters of base64

} // namespace

const rz::Setting<QString> TKVPwd2SQLdb::KeySetting{QStringLiteral("ConnectParams\\PasswordKey"),
                                                    QStringLiteral("ZEPH-Riza-Divavuzoduduviz")};

TKVPwd2SQLdb::TKVPwd2SQLdb(const QString &key) : m_key(key.toUtf8())
{
    if (m_key.isEmpty())
        throw EKVPwd2SQLdb(QStringLiteral("La clé de conversion des mots de passe est vide."), 1);
}

TKVPwd2SQLdb::TKVPwd2SQLdb(const rz::SettingsStore &store) : TKVPwd2SQLdb(KeySetting.read(store)) {}

QString TKVPwd2SQLdb::ConvertPwdForUSer(const QString & /*sUser*/, const QString &sPwd) const
{
    return m_adminUser ? sPwd : ConvertPwd(sPwd);
}

QString TKVPwd2SQLdb::ConvertPwd(const QString &sPwd) const
{
    const QByteArray derived = rz::pbkdf2Sha256(sPwd.toUtf8(), m_key, Iterations, DerivedBytes);
    return QString::fromLatin1(derived.toBase64()).left(MaxLength);
}
