#pragma once

#include "assets/engine/AssetAnalytics.h"
#include "assets/engine/PlanFormulas.h"
#include "assets/module/AssetModuleOwner.h"
#include "assets/rules/DefaultFormulaFiles.h"
#include "framework/forms/KVMDIChildFrm.h"

#include <array>
#include <memory>

class QAction;
class QMenu;
class TGlobalDataModule;
class TVazor_DM;
class TZEPHClientDataSetRevert;
class TZEPHClientDataSetSetApply;
class TZEPHDataSetAppend;
class TZEPHDataSetDelete;
class TZEPHDataSetEdit;
class TZEPHDataSetRefresh;
class TZEPHEval;

namespace rz {
class DBMemo;
}

namespace Ui {
class TReglesCalc_Frm;
}

/// "Règles de calcul des amortissements": the folder's calculation rules in
/// a sortable grid (its columns and sort kept with the placement) above the
/// current rule's tabs "Identification", "Formules" (one memo per formula,
/// each checked by its own evaluator) and "Note".
///
/// The window owns its asset module "Vazor_DM", opened on the reference
/// tables with the sample asset loaded, so that formulas are checked and
/// built on real values; the sample asset is never written. The commands
/// edit the rules (saved on leaving a row, on "OK" and on closing: a failed
/// save keeps the window open), build and check the current formula, and
/// restore it from or save it as a default formula file of the formula
/// folder. Their availability follows the tab, the rule's type and whether
/// the rule may be changed (a delivered rule only by an administrator).
class TReglesCalc_Frm : public TKVMDIChildForm, public rz::AssetModuleOwner
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 2250000;

    /// Does NOT take ownership of \a globals; creates the window's module.
    /// The sample asset that cannot be read is reported; the window opens all
    /// the same, its formulas then checked without it.
    explicit TReglesCalc_Frm(TGlobalDataModule &globals, QWidget *parent = nullptr);
    ~TReglesCalc_Frm() override;

    TVazor_DM &Vazor_DM() const { return *m_module; }

    /// The formula of the page shown on "Formules", its memo and its evaluator.
    rz::RuleFormula CurrentFormula() const;
    rz::DBMemo *FormulaMemo(rz::RuleFormula kind) const;
    TZEPHEval &FormulaEvaluator(rz::RuleFormula kind) const;

    /// The path of a default formula file of the current page for \a variant
    /// and \a use; empty when the current rule has none.
    QString DefaultFormulaPath(rz::DefaultFormulaVariant variant, rz::DefaultFormulaUse use) const;

    /// Re-evaluates which commands are available (also done whenever idle).
    void ActionsUpdate();

    /// The close query: the rules' save.
    bool CanClose() override { return FormCloseQuery(); }
    bool FormCloseQuery();

    // The handlers of the commands.
    void aEditExprExecute();
    void aVerifExprExecute();
    void RestoreDefaultExecute(rz::DefaultFormulaVariant variant);
    void SaveDefaultExecute(rz::DefaultFormulaVariant variant);

    // What the module tells its owner.
    rz::AssetOwnerKind ownerKind() const override { return rz::AssetOwnerKind::RulesEditor; }
    bool windowCreated() const override { return m_created; }

protected:
    void SavePlacementValues(rz::SettingsStore &store, const QString &path) override;
    void RestorePlacementValues(rz::SettingsStore &store, const QString &path) override;

private:
    void createActions();
    void bindControls();
    void setUpGrid();
    void aButtVisibleUpdate();
    /// The pop-up menu of the window at \a pos of \a source.
    void PopupMenu(QWidget *source, const QPoint &pos);
    bool rulesModifiable() const;
    int currentRuleType() const;

    std::unique_ptr<Ui::TReglesCalc_Frm> m_ui;
    std::unique_ptr<TVazor_DM> m_module;
    bool m_created = false;

    TZEPHDataSetAppend *aDBAppend = nullptr;
    TZEPHDataSetEdit *aDBEdit = nullptr;
    TZEPHDataSetDelete *aDBDelete = nullptr;
    TZEPHDataSetRefresh *aDBrefresh = nullptr;
    TZEPHClientDataSetSetApply *aDBPost = nullptr;
    TZEPHClientDataSetRevert *aDBCancel = nullptr;
    QAction *aClose = nullptr;
    QAction *aHelp = nullptr;
    QAction *aEditExpr = nullptr;
    QAction *aVerifExpr = nullptr;
    std::array<QAction *, 3> aRestoreDefault{}; // by rz::DefaultFormulaVariant
    std::array<QAction *, 3> aSaveDefault{};    // by rz::DefaultFormulaVariant
};
