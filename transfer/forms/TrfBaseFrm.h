#pragma once

#include "framework/ZEPHException.h"
#include "framework/forms/BatchWizard.h"

#include <memory>

class TAdmin_DM;
class TZEPHCustomList;
class TGlobalDataModule;
class TTrfBase_DM;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;

namespace rz {
class DBGrid;
class Connection;
class SettingsStore;
} // namespace rz

ZEPH_DECLARE_EXCEPTION(ETrfBase_Frm, EZEPHException);

/// The transfer program's window: a six-page wizard that connects to a
/// server as an administrator, chooses an independent folder and an
/// accounting folder on it, maps the source's journals and accounts onto the
/// accounting's, then verifies, transfers and closes on its last page (the
/// batch frame's retrying steps: a failed step may be run again).
class TTrfBase_Frm : public rz::BatchWizard
{
    Q_OBJECT

public:
    enum Page { PageIntro, PageServer, PageFolders, PageJournaux, PageComptes };

    /// \a settings: Riza's store (the connection profile is read from it).
    explicit TTrfBase_Frm(rz::SettingsStore *settings, QWidget *parent = nullptr);
    ~TTrfBase_Frm() override;

    TTrfBase_DM &dataModule() { return *m_dm; }
    /// The server connection ("master") the folders are taken from.
    rz::Connection &serverConnection();
    QLineEdit &serverName() const;
    QLineEdit &userName() const;
    QLineEdit &password() const;
    QComboBox &sourceList() const;
    QComboBox &targetList() const;
    QLabel &targetWarning() const;
    rz::DBGrid &journalsGrid() const;
    rz::DBGrid &accountsGrid() const;

    /// Page 2: the server connection ("master").
    void ConnectServer();
    void FillDossLists();
    void ConnectSource();
    void ConnectTarget();
    /// Page 3: both names given, else ETrfBase_Frm.
    void CheckDossNames();

    int JvWizardSelectNextPage(int from, int to) override;
    void initializePage(int id) override;

public slots:
    void reject() override;

protected:
    /// The step to come: the verification (0) or the transfer (1).
    void process() override;
    void JvWizardCancelButtonClick() override;

private:
    class Pages;
    void addContextCommands();
    void updateCommands();
    void saveOrLoad(bool journals, bool save);
    /// The accounting's list of journals or accounts on the current row.
    void chooseTarget(bool journals);

    std::unique_ptr<TGlobalDataModule> m_global;
    std::unique_ptr<TAdmin_DM> m_admin;
    std::unique_ptr<TTrfBase_DM> m_dm;
    std::unique_ptr<Pages> m_pages;
    rz::SettingsStore *m_settings;
    QList<QAction *> m_journalCommands;
    QList<QAction *> m_accountCommands;
    QAction *m_printCommand = nullptr;
    std::unique_ptr<TZEPHCustomList> m_journalList;
    std::unique_ptr<TZEPHCustomList> m_accountList;
};
