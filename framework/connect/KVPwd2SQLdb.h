#pragma once

#include "framework/ZEPHException.h"
#include "platform/settings/SettingsStore.h"

#include <QtCore/QString>

ZEPH_DECLARE_EXCEPTION(EKVPwd2SQLdb, EZEPHException);

/// The SQL password of a folder's user. Users log in with a database login
/// whose password is not the one they type: the users module sets the derived
/// one when it creates or changes a login, and the login dialog sends it.
///
/// The derivation is PBKDF2 with HMAC-SHA-256 over the typed password (UTF-8),
/// salted with the site's key, then base64: the same typed password gives the
/// same result on every workstation sharing the key, and the result never
/// exceeds 100 characters. The key is a setting (KeySetting) with a default,
/// so that a site can have its own. Administrators keep the typed password.
class TKVPwd2SQLdb
{
public:
    /// The longest SQL password the derivation gives.
    static constexpr int MaxLength = 100;
    /// "ConnectParams\PasswordKey": the site's key of the derivation.
    static const rz::Setting<QString> KeySetting;

    /// Binds the derivation to \a key; an empty key leaves it unavailable and
    /// raises EKVPwd2SQLdb.
    explicit TKVPwd2SQLdb(const QString &key);
    /// The key read from \a store (its default when none is stored).
    explicit TKVPwd2SQLdb(const rz::SettingsStore &store);

    bool AdminUser() const { return m_adminUser; }
    void SetAdminUser(bool value) { m_adminUser = value; }

    /// The typed password unchanged for an administrator, else ConvertPwd of it.
    QString ConvertPwdForUSer(const QString &sUser, const QString &sPwd) const;
    /// The SQL password derived from \a sPwd, at most MaxLength characters.
    QString ConvertPwd(const QString &sPwd) const;

private:
    QByteArray m_key;
    bool m_adminUser = false;
};
