#pragma once

#include "framework/ZEPHException.h"

#include <QtWidgets/QWizard>

#include <memory>

class TAdmin_DM;

namespace Ui {
class CreateDataBase_Frm;
}

ZEPH_DECLARE_EXCEPTION(ECreateDataBase_Frm, EZEPHException);

/// The wizard that creates a folder: an independent one (its own database) or
/// the asset tables added into an accounting database of the same server (an
/// integrated folder). Page 1 chooses the kind; page 2 names the independent
/// folder and its location; page 3 chooses the accounting database; page 4
/// runs the creation with its log. Each page's Next checks what was typed and
/// says what is wrong. On page 4, the first Finish runs the creation (only
/// "Fermer" and Help stay); the next one closes the wizard with OK when the
/// folder was created, with Cancel otherwise. The controls: rbIndependent,
/// rbIntegrated (page 1); edBaseName, edBasePath, aBrowse, lPathRemark (page
/// 2); cbKVBases, lKVRemark (page 3); edLog, aPrintLog (page 4).
class TCreateDataBase_Frm : public QWizard
{
    Q_OBJECT
public:
    enum PageId { Page1, Page2, Page3, Page4 };

    /// \a distantServer: the server runs on another machine, \a machineName.
    /// Does NOT take ownership of \a admin, which must outlive the wizard.
    TCreateDataBase_Frm(TAdmin_DM &admin, bool distantServer, const QString &machineName, QWidget *parent = nullptr);
    ~TCreateDataBase_Frm() override;

    /// Runs the wizard modally over \a owner; true when a folder was created,
    /// the connection of \a admin then being left on it.
    static bool CreateFolder(TAdmin_DM &admin, bool distantServer, const QString &machineName,
                             QWidget *owner = nullptr);

    int nextId() const override;
    bool validateCurrentPage() override;

    bool Integrated() const { return FbIntegrated; }
    bool CreateDone() const { return FbCreateDone; }
    bool CreateOK() const { return FbCreateOK; }

    void Page1NextButtonClick();
    void Page2NextButtonClick();
    void Page3NextButtonClick();
    void Page4FinishButtonClick();
    void JvWizardHelpButtonClick();
    void aBrowseExecute();
    void aPrintLogExecute();

public slots:
    void accept() override;
    void reject() override;

private:
    void FormCreate();

    TAdmin_DM &m_admin;
    QString m_machineName;
    std::unique_ptr<Ui::CreateDataBase_Frm> m_ui;

    bool FbDistantServer = false;
    bool FbIntegrated = true;
    bool FbDisableCreateDataBase = false;
    bool FbCreateDone = false;
    bool FbCreateOK = false;
    bool m_locationChosen = true; // false where the server chooses where folders go
};
