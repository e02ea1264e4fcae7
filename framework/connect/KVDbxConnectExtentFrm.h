#pragma once

#include <QtWidgets/QDialog>

#include <memory>
#include <optional>

namespace rz {
enum class Engine;
}

namespace Ui {
class KVDbxConnectExtent_Frm;
}

/// "Profil de connexion SQL SERVEUR": the advanced part of the login profile,
/// the engine ("S.G.D.B": embedded or PostgreSQL), the server (the data
/// directory of the embedded engine, empty for the user's default one; the
/// machine and port of a PostgreSQL server) and the folder: cbEngine,
/// edServer (btBrowse chooses a directory), edDatabase.
class TKVDbxConnectExtent_Frm : public QDialog
{
    Q_OBJECT
public:
    struct Profile
    {
        std::optional<rz::Engine> engine; ///< none: the one the server designates
        QString server;
        QString database;
    };

    explicit TKVDbxConnectExtent_Frm(QWidget *parent = nullptr);
    ~TKVDbxConnectExtent_Frm() override;

    void SetProfile(const Profile &profile);
    /// The profile as edited; the engine is always the one shown.
    Profile GetProfile() const;

    /// Runs the dialog on \a initial; the edited profile on OK, none on cancel.
    static std::optional<Profile> Execute(QWidget *parent, const Profile &initial);

    /// The server hint of an engine.
    static QString ServerHint(rz::Engine engine);

private:
    void cbEngineChange();
    void btBrowseClick();
    rz::Engine shownEngine() const;

    std::unique_ptr<Ui::KVDbxConnectExtent_Frm> m_ui;
};
