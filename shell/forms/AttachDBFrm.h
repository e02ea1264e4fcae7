#pragma once

#include "framework/ZEPHException.h"
#include "shell/forms/AdminDialog.h"

#include <memory>

namespace Ui {
class TAttachDB_Frm;
}

ZEPH_DECLARE_EXCEPTION(EAttachDB_Frm, EZEPHException);

/// "Attacher un dossier": a folder's file (one that a detachment left
/// standing alone) is registered on the server under a folder name. A file
/// that holds no independent folder is detached again and refused.
class TAttachDB_Frm : public rz::AdminDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 3130000;

    explicit TAttachDB_Frm(const rz::AdminDialogContext &context, QWidget *parent = nullptr);
    ~TAttachDB_Frm() override;

    const Ui::TAttachDB_Frm &ui() const { return *m_ui; }

    /// Checks what was typed, asks, and attaches (raises EAttachDB_Frm with
    /// what is wrong).
    void AttachDataBase();
    void btBrowseClick();

private:
    void UpdateControls();

    std::unique_ptr<Ui::TAttachDB_Frm> m_ui;
    QString m_lastFolder; // where the file dialog opens next
};
