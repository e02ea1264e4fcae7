#pragma once

#include <QtWidgets/QWidget>

#include <memory>

namespace Ui {
class ProfileBar;
}

namespace rz {

/// The profile row of the transfer wizards (import of assets, export of
/// entries): the code, chosen from the stored ones or typed (edProfilCode),
/// the profile's name (edProfilName), "Sauver le profil" and "Supprimer le
/// profil", both enabled while the trimmed code is not empty.
class ProfileBar : public QWidget
{
    Q_OBJECT
public:
    explicit ProfileBar(QWidget *parent = nullptr);
    ~ProfileBar() override;

    /// The code as typed, trimmed.
    QString code() const;
    void setCode(const QString &code);
    QString profileName() const;
    void setProfileName(const QString &name);
    /// Replaces the list of stored codes, the typed text kept.
    void setCodes(const QStringList &codes);

signals:
    /// The code changed (typed or chosen).
    void codeChanged(const QString &code);
    void saveRequested();
    void deleteRequested();

private:
    void updateButtons();
    std::unique_ptr<Ui::ProfileBar> m_ui;
};

} // namespace rz
