#pragma once

#include "framework/forms/ZEPHCustomizeDialogFrm.h"

#include <memory>
#include <optional>

class TZEPHCustomDbxConnect;

namespace Ui {
class KVDbxConnect_Frm;
}

namespace rz {
enum class Engine;
}

/// The login dialog: user, password and the folder to connect to (an editable
/// list of the last used ones), the advanced profile (engine, server, folder)
/// and the removal of a folder from the list. A blank password is refused.
/// Its controls: edUserName, edPassword, cbDatabase, btAdvanced, btDeleteProfil.
class TKVDbxConnect_Frm : public TZEPHCustomizeDialog_Frm
{
    Q_OBJECT
public:
    static constexpr int HelpContextId = 2110000;

    explicit TKVDbxConnect_Frm(QWidget *parent = nullptr);
    ~TKVDbxConnect_Frm() override;

    /// \a StdValue is the connection component (TZEPHCustomDbxConnect).
    void SetValuesToControls(QObject *StdValue, const QVariant &SpecValue) override;
    void SetControlsToValues(QObject *StdValue, const QVariant &SpecValue) override;

    /// OK: refused with "Vous devez entrer un mot de passe!" while the
    /// password is blank; the dialog stays.
    void accept() override;

    /// The server being edited, given to the component on OK.
    const QString &TempServerName() const { return FTempServerName; }

private:
    static TZEPHCustomDbxConnect *ConnectOf(QObject *StdValue);
    void btAdvancedClick();
    void btDeleteProfilClick();

    std::unique_ptr<Ui::KVDbxConnect_Frm> m_ui;
    TZEPHCustomDbxConnect *m_connect = nullptr; // not owned: the component being edited
    QString FTempServerName;
    std::optional<rz::Engine> m_tempEngine;
};
