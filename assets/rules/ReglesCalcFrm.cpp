/*
 * A rules-editor window over the cldsRgCalc dataset of its own TVazor_DM module, with a grid of
 * rules, bound edit controls and one memo page per formula kind. The constructor creates the
 * module, adds two lookup fields and opens the datasets. It then builds the commands, binds the
 * controls and lays out the grid, each step reading what the ones before set up. ActionsUpdate
 * recomputes which commands are enabled from the tabs, the current formula page, the rule type and
 * the dataset's state. The default-formula commands resolve a file through DefaultFormulaFiles and
 * the module's formula folder.
 */
#include "assets/rules/ReglesCalcFrm.h"

#include "assets/module/VazorDM.h"
#include "framework/expressions/ZEPHEval.h"
#include "framework/forms/WindowCommands.h"
#include "framework/forms/ZEPHDBActions.h"
#include "framework/lists/ZEPHJvGridSortMan.h"
#include "platform/core/MessageBox.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/databind/DBControls.h"
#include "platform/databind/DBGrid.h"
#include "platform/databind/GridColumnsLayout.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/HelpFile.h"
#include "shell/GlobalDM.h"
#include "ui_ReglesCalcFrm.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtGui/QTextCursor>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>

#include <algorithm>

using rz::DataSet;
using rz::DefaultFormulaUse;
using rz::DefaultFormulaVariant;
using rz::RuleFormula;

namespace {

// Settings keys, appended to the path passed to SavePlacementValues and RestorePlacementValues.
const QString GridPanelHeightValue = QStringLiteral("gridPanelHeight");
const QString ColumnsValue = QStringLiteral("Colonnes");

/// The field of each formula page, in the order of the pages.
const char *const FormulaFields[rz::RuleFormulaCount] = {"FormuleVO", "FormuleDOTAcqu", "FormuleDOTValRés",
                                                         "FormuleDOTRééval", "FormuleDOTProv"};

/// The columns of the grid, in their order, with their titles.
const std::pair<const char *, const char *> GridColumns[] = {
    {"Libellé", "Libellé"},
    {"TypeAmortissement", "Type d'amortissement"},
    {"DateRéférence", "Date de référence"},
    {"ExerciceProratisé", "Exercice proratisé"},
    {"DuréeMinAn", "Durée min. (ans)"},
    {"DuréeMinMois", "Durée min. (mois)"},
};

// Indexes FormulaFields by the enumerator value, so kind must lie in 0 to RuleFormulaCount - 1 and
// the array must follow the order of RuleFormula.
QString fieldName(RuleFormula kind)
{
    return QString::fromUtf8(FormulaFields[static_cast<int>(kind)]);
}

} // namespace

TReglesCalc_Frm::TReglesCalc_Frm(TGlobalDataModule &globals, QWidget *parent)
    : TKVMDIChildForm(parent), m_ui(std::make_unique<Ui::TReglesCalc_Frm>())
{
    // Builds the controls first, since the module, the bindings and the grid set-up below all use
    // them.
    m_ui->setupUi(this);
    rz::setHelpContext(this, HelpContext);
    // Created after the controls: freed before them, it leaves none bound to a dataset that is gone.
    m_module = std::make_unique<TVazor_DM>(globals, this);
    DataSet &rules = m_module->cldsRgCalc;
    // Lookup field that shows the Libellé of the cldsTypeAmort row whose Id_Enum equals the rule's
    // Id_Type. It is added before OpenDataSets opens the datasets.
    rules.addField(QStringLiteral("TypeAmortissement"), rz::FieldType::String, 50, rz::FieldKind::Lookup)
        .setLookup(&m_module->cldsTypeAmort, QStringLiteral("Id_Type"), QStringLiteral("Id_Enum"),
                   QStringLiteral("Libellé"));
    rules.addField(QStringLiteral("DateRéférence"), rz::FieldType::String, 50, rz::FieldKind::Lookup)
        .setLookup(&m_module->cldsDateRef, QStringLiteral("Id_DateRef"), QStringLiteral("Id_Enum"),
                   QStringLiteral("Libellé"));
    m_module->OpenDataSets(true);
    // The labels' tables open after the rules.
    rules.recalculateFields();
    rz::runGuarded([this] { m_module->OpenDSDefaultRiza(); });

    // createActions must come before ActionsUpdate can work: ActionsUpdate returns at once while
    // aEditExpr is still unset.
    createActions();
    bindControls();
    setUpGrid();

    // A change of state or a reload also switches which of the Nouveau/Supprimer and OK/Annuler
    // buttons are shown. Other dataset signals only refresh the commands.
    connect(&rules, &DataSet::stateChanged, this, [this] {
        aButtVisibleUpdate();
        ActionsUpdate();
    });
    connect(&rules, &DataSet::dataReset, this, [this] {
        aButtVisibleUpdate();
        ActionsUpdate();
    });
    connect(&rules, &DataSet::currentChanged, this, [this] { ActionsUpdate(); });
    connect(&rules, &DataSet::fieldChanged, this, [this] { ActionsUpdate(); });
    connect(&rules, &DataSet::fieldsChanged, this, [this] { ActionsUpdate(); });
    connect(m_ui->pcMain, &QTabWidget::currentChanged, this, [this] { ActionsUpdate(); });
    connect(m_ui->pcFormules, &QTabWidget::currentChanged, this, [this] { ActionsUpdate(); });
    // The help comes with the program once started, and a control's state
    // may change without a signal of its dataset: looked at whenever idle.
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { ActionsUpdate(); });
    new rz::WindowShortcutsFirst(this);

    // Starts on the identification tab and the VO page, then sets the buttons and commands once by
    // hand for this first state.
    m_ui->pcMain->setCurrentWidget(m_ui->tsIdentification);
    m_ui->pcFormules->setCurrentWidget(m_ui->tsVO);
    aButtVisibleUpdate();
    ActionsUpdate();
    // Set only after construction has finished, and cleared again by the destructor.
    m_created = true;
}

TReglesCalc_Frm::~TReglesCalc_Frm()
{
    m_created = false;
}

void TReglesCalc_Frm::createActions()
{
    DataSet *rules = &m_module->cldsRgCalc;
    // Sets the object name and returns the action with its own type, so the typed dataset commands
    // keep their setDataSet and other setters.
    auto named = [this](auto *action, const char *name) {
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    aDBAppend = named(new TZEPHDataSetAppend(this), "aDBAppend");
    rz::setUpWindowCommand(aDBAppend, this, QStringLiteral("Ajouter"), {}, QKeySequence(Qt::CTRL | Qt::Key_A));
    aDBAppend->SetFocusToControl(m_ui->edLibelle);
    aDBAppend->setDataSet(rules);
    aDBEdit = named(new TZEPHDataSetEdit(this), "aDBEdit");
    rz::setUpWindowCommand(aDBEdit, this, QStringLiteral("Modifier"), {}, QKeySequence(Qt::CTRL | Qt::Key_M));
    aDBEdit->setDataSet(rules);
    aDBDelete = named(new TZEPHDataSetDelete(this), "aDBDelete");
    rz::setUpWindowCommand(aDBDelete, this, QStringLiteral("Supprimer"), {}, QKeySequence(Qt::CTRL | Qt::Key_S));
    aDBDelete->setDataSet(rules);
    aDBrefresh = named(new TZEPHDataSetRefresh(this), "aDBrefresh");
    rz::setUpWindowCommand(aDBrefresh, this, QStringLiteral("Rafraichir les données"), {}, QKeySequence(Qt::Key_F5));
    aDBrefresh->setDataSet(rules);
    aDBPost = named(new TZEPHClientDataSetSetApply(this), "aDBPost");
    rz::setUpWindowCommand(aDBPost, this, QStringLiteral("OK"), {}, QKeySequence(Qt::CTRL | Qt::Key_E));
    // Executing OK calls the module's cldsRgCalcApplyUpdates, the same call FormCloseQuery makes.
    aDBPost->onExecute = [this](DataSet &) { m_module->cldsRgCalcApplyUpdates(); };
    aDBPost->setDataSet(rules);
    aDBCancel = named(new TZEPHClientDataSetRevert(this), "aDBCancel");
    rz::setUpWindowCommand(aDBCancel, this, QStringLiteral("Annuler"), {}, {});
    aDBCancel->setDataSet(rules);

    aClose = named(new QAction(this), "aClose");
    rz::setUpWindowCommand(aClose, this, QStringLiteral("Fermer"), {}, {});
    // Closes the frame returned by Frame(), not this widget.
    connect(aClose, &QAction::triggered, this, [this] { Frame()->close(); });
    aHelp = named(new QAction(this), "aHelp");
    rz::setUpWindowCommand(aHelp, this, QStringLiteral("Aide"), {}, {});
    connect(aHelp, &QAction::triggered, this,
            [this] { rz::runGuarded([this] { rz::HelpFile::showContext(rz::helpContextOf(this)); }); });

    aEditExpr = named(new QAction(this), "aEditExpr");
    rz::setUpWindowCommand(aEditExpr, this, QStringLiteral("Editer la formule..."), {}, {});
    connect(aEditExpr, &QAction::triggered, this, [this] { rz::runGuarded([this] { aEditExprExecute(); }); });
    aVerifExpr = named(new QAction(this), "aVerifExpr");
    rz::setUpWindowCommand(aVerifExpr, this, QStringLiteral("Vérifier la formule"), {}, {});
    connect(aVerifExpr, &QAction::triggered, this, [this] { rz::runGuarded([this] { aVerifExprExecute(); }); });

    struct DefaultCommand
    {
        DefaultFormulaVariant variant;
        const char *restoreName;
        const char *restoreCaption;
        const char *saveName;
        const char *saveCaption;
    };
    // One row per variant. The variant's enumerator value is its index in aRestoreDefault and
    // aSaveDefault, so these three rows fill indexes 0, 1 and 2.
    const DefaultCommand defaults[] = {
        {DefaultFormulaVariant::Comptable, "aRestoreDefaultComptable", "Restaurer la formule comptable par défaut",
         "aSaveDefaultComptable", "Sauver en tant que formule comptable par défaut"},
        {DefaultFormulaVariant::Fiscal, "aRestoreDefaultFiscal", "Restaurer la formule fiscale par défaut",
         "aSaveDefaultFiscal", "Sauver en tant que formule fiscale par défaut"},
        {DefaultFormulaVariant::FiscalMajore, "aRestoreDefaultFiscalMajore",
         "Restaurer la formule fiscale majorée par défaut", "aSaveDefaultFiscalMajore",
         "Sauver en tant que formule fiscale majorée par défaut"},
    };
    for (const DefaultCommand &command : defaults) {
        const auto index = static_cast<std::size_t>(command.variant);
        QAction *restore = named(new QAction(this), command.restoreName);
        rz::setUpWindowCommand(restore, this, QString::fromUtf8(command.restoreCaption), {}, {});
        // Each action captures its variant by value, so it keeps its own variant after the loop.
        connect(restore, &QAction::triggered, this, [this, variant = command.variant] {
            rz::runGuarded([this, variant] { RestoreDefaultExecute(variant); });
        });
        aRestoreDefault[index] = restore;
        QAction *save = named(new QAction(this), command.saveName);
        rz::setUpWindowCommand(save, this, QString::fromUtf8(command.saveCaption), {}, {});
        connect(save, &QAction::triggered, this, [this, variant = command.variant] {
            rz::runGuarded([this, variant] { SaveDefaultExecute(variant); });
        });
        aSaveDefault[index] = save;
    }

    rz::bindButtonToAction(m_ui->bbNouveau, aDBAppend);
    rz::bindButtonToAction(m_ui->bbSupprimer, aDBDelete);
    rz::bindButtonToAction(m_ui->bbOK, aDBPost);
    rz::bindButtonToAction(m_ui->bbAnnuler, aDBCancel);
    rz::bindButtonToAction(m_ui->bbFermer, aClose);
    rz::bindButtonToAction(m_ui->bbAide, aHelp);
}

void TReglesCalc_Frm::bindControls()
{
    DataSet &rules = m_module->cldsRgCalc;
    // The two lookup controls list the Libellé of their enumeration tables and store the row's
    // Id_Enum in the bound field.
    m_ui->dblcType->setLookup(&m_module->cldsTypeAmort, QStringLiteral("Id_Enum"), QStringLiteral("Libellé"));
    m_ui->dblcDateRef->setLookup(&m_module->cldsDateRef, QStringLiteral("Id_Enum"), QStringLiteral("Libellé"));
    const std::pair<rz::BoundControl *, const char *> bindings[] = {
        {m_ui->dblcType, "Id_Type"},
        {m_ui->edLibelle, "Libellé"},
        {m_ui->seDureeMinAn, "DuréeMinAn"},
        {m_ui->seDureeMinMois, "DuréeMinMois"},
        {m_ui->dblcDateRef, "Id_DateRef"},
        {m_ui->cbExerciceProratise, "ExerciceProratisé"},
        {m_ui->cbDerogatoireInterdit, "DérogatoireInterdit"},
        {m_ui->reNote, "Note"},
    };
    for (const auto &[control, field] : bindings) {
        control->setDataSet(&rules);
        control->setDataField(QString::fromUtf8(field));
    }
    // One memo per formula kind. Each is bound to that kind's field in FormulaFields and opens
    // this window's context menu.
    for (int f = 0; f < rz::RuleFormulaCount; ++f) {
        rz::DBMemo *memo = FormulaMemo(RuleFormula(f));
        memo->setDataSet(&rules);
        memo->setDataField(fieldName(RuleFormula(f)));
        memo->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(memo, &QWidget::customContextMenuRequested, this,
                [this, memo](const QPoint &pos) { PopupMenu(memo, pos); });
    }
}

void TReglesCalc_Frm::setUpGrid()
{
    rz::DBGrid *grid = m_ui->dbgMain;
    DataSet &rules = m_module->cldsRgCalc;
    QStringList shown;
    for (const auto &[field, title] : GridColumns) {
        rz::Field &f = rules.fieldByName(QString::fromUtf8(field));
        f.setDisplayLabel(QString::fromUtf8(title));
        shown << f.fieldName();
    }
    // Every field outside GridColumns, including Id_Type and the formulas, is marked not visible,
    // so the grid offers only the six listed columns.
    for (int i = 0; i < rules.fieldCount(); ++i)
        rules.field(i).setVisible(shown.contains(rules.field(i).fieldName()));
    grid->setDataSet(&rules);
    // The columns in the order of the list, whatever the order of the query.
    QHeaderView *header = grid->horizontalHeader();
    // Moves each listed column's header section to its place in the list. For example, if the
    // model puts DateRéférence at column 4, its section moves to visual place 2.
    for (int place = 0; place < shown.size(); ++place) {
        const int column = grid->dataSetModel()->columnOf(&rules.fieldByName(shown.at(place)));
        header->moveSection(header->visualIndex(column), place);
    }
    // One line a rule, each column as wide as its texts.
    grid->setWordWrap(false);
    for (int column = 0; column < header->count(); ++column)
        grid->resizeColumnToContents(column);
    header->setStretchLastSection(true);
    grid->setAlternatingRowColors(true);
    grid->setTitleButtons(true);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint &pos) { PopupMenu(grid->viewport(), pos); });
    // The sorter works on the grid and keeps its settings through this window.
    auto *sorter = new TZEPHJvGridSortManager(this);
    sorter->setObjectName(QStringLiteral("gsmMain"));
    sorter->SetjvDBUltimGrid(grid);
    sorter->SetIniStorage(this);
}

RuleFormula TReglesCalc_Frm::CurrentFormula() const
{
    // The formula page index is taken as the RuleFormula value, so the page order must follow the
    // enumerators. An index of -1 (no page) becomes VO.
    return RuleFormula(std::max(0, m_ui->pcFormules->currentIndex()));
}

rz::DBMemo *TReglesCalc_Frm::FormulaMemo(RuleFormula kind) const
{
    switch (kind) {
    case RuleFormula::VO:
        return m_ui->mmFormuleVO;
    case RuleFormula::DotVO:
        return m_ui->mmFormuleDOTAcqu;
    case RuleFormula::DotVR:
        return m_ui->mmFormuleDOTValRes;
    case RuleFormula::DotReval:
        return m_ui->mmFormuleDOTReeval;
    case RuleFormula::DotProv:
        return m_ui->mmFormuleDOTProv;
    }
    // Reached only for a value outside the enumerators.
    return m_ui->mmFormuleVO;
}

TZEPHEval &TReglesCalc_Frm::FormulaEvaluator(RuleFormula kind) const
{
    return m_module->planFormulas().evaluator(kind);
}

bool TReglesCalc_Frm::rulesModifiable() const
{
    const DataSet &rules = m_module->cldsRgCalc;
    // An open dataset that is not read-only. The restore command and editing both require this.
    return rules.isActive() && !rules.isReadOnly();
}

// Id_Type of the current rule. Returns 0 when the dataset is closed or empty or the field is null,
// and 0 matches neither 501 nor 502, so every default command is disabled then.
int TReglesCalc_Frm::currentRuleType() const
{
    const DataSet &rules = m_module->cldsRgCalc;
    if (!rules.isActive() || rules.isEmpty())
        return 0;
    const rz::Field &type = rules.fieldByName(QStringLiteral("Id_Type"));
    return type.isNull() ? 0 : int(type.asInteger());
}

// Empty when fileName has no file for this page, variant and rule type. The restore and save
// commands then do nothing.
QString TReglesCalc_Frm::DefaultFormulaPath(DefaultFormulaVariant variant, DefaultFormulaUse use) const
{
    const QString name = rz::DefaultFormulaFiles::fileName(CurrentFormula(), variant, currentRuleType(), use);
    if (name.isEmpty())
        return {};
    return m_module->globalData().FormulaFolder() + u'/' + name;
}

void TReglesCalc_Frm::ActionsUpdate()
{
    // Signals can arrive before createActions has set the commands. Until then there is nothing to
    // enable.
    if (!m_module || !aEditExpr)
        return;
    const bool onFormulas = m_ui->pcMain->currentWidget() == m_ui->tsFormules;
    const rz::DBMemo *memo = FormulaMemo(CurrentFormula());
    const rz::Field *field = memo->field();
    // Editing and restoring change the field, so they need the formulas tab, an open writable
    // dataset and a writable memo and field. Verifying needs only the formulas tab.
    const bool editable = onFormulas && rulesModifiable() && !memo->isReadOnly() && field && !field->isReadOnly();
    const int type = currentRuleType();
    const bool hasDefaults = type == 501 || type == 502;

    aEditExpr->setEnabled(editable);
    aVerifExpr->setEnabled(onFormulas);
    for (DefaultFormulaVariant variant :
         {DefaultFormulaVariant::Comptable, DefaultFormulaVariant::Fiscal, DefaultFormulaVariant::FiscalMajore}) {
        // The increased-tax variant is offered only for linear rules (501). For a declining rule
        // (502), fileName would give the tax file on restore and no file on save.
        const bool forType = variant == DefaultFormulaVariant::FiscalMajore ? type == 501 : hasDefaults;
        aRestoreDefault[static_cast<std::size_t>(variant)]->setEnabled(editable && forType);
        // Saving only reads the field, so it needs just the formulas tab and a rule type with
        // defaults, not a writable dataset.
        aSaveDefault[static_cast<std::size_t>(variant)]->setEnabled(onFormulas && forType);
    }
    aHelp->setEnabled(rz::HelpFile::available());
}

void TReglesCalc_Frm::aButtVisibleUpdate()
{
    const rz::DataSetState state = m_module->cldsRgCalc.state();
    // Edit and Insert show OK and Annuler in place of Nouveau and Supprimer.
    const bool editing = state == rz::DataSetState::Edit || state == rz::DataSetState::Insert;
    m_ui->bbNouveau->setVisible(!editing);
    m_ui->bbSupprimer->setVisible(!editing);
    m_ui->bbOK->setVisible(editing);
    m_ui->bbAnnuler->setVisible(editing);
}

void TReglesCalc_Frm::PopupMenu(QWidget *source, const QPoint &pos)
{
    // Recomputed first so the enabled states are current when the menu opens. The formula and
    // default commands are listed only on the formulas tab.
    ActionsUpdate();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("pmMain"));
    menu.addActions({aDBAppend, aDBEdit, aDBDelete, aDBPost, aDBCancel});
    if (m_ui->pcMain->currentWidget() == m_ui->tsFormules) {
        menu.addSeparator();
        menu.addActions({aEditExpr, aVerifExpr});
        menu.addSeparator();
        for (QAction *restore : aRestoreDefault)
            menu.addAction(restore);
        menu.addSeparator();
        for (QAction *save : aSaveDefault)
            menu.addAction(save);
    }
    menu.addSeparator();
    menu.addAction(aDBrefresh);
    menu.exec(source->mapToGlobal(pos));
}

void TReglesCalc_Frm::aEditExprExecute()
{
    const RuleFormula kind = CurrentFormula();
    rz::DBMemo *memo = FormulaMemo(kind);
    DataSet &rules = m_module->cldsRgCalc;
    // An empty dataset has no rule to edit, so edit is never called on it.
    if (rules.isEmpty())
        return;
    // Putting the rule in edit reads it again: the selection to edit is kept.
    const QTextCursor selection = memo->textCursor();
    const int anchor = selection.anchor();
    const int position = selection.position();
    if (rules.state() == rz::DataSetState::Browse)
        rules.edit();
    QTextCursor cursor = memo->textCursor();
    const int length = int(memo->toPlainText().size());
    // The saved selection is applied only if the reread text is still long enough. For example, an
    // anchor of 12 in a 10-character text leaves the cursor where edit put it.
    if (anchor <= length && position <= length) {
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        memo->setTextCursor(cursor);
    }
    FormulaEvaluator(kind).Edit(memo);
}

void TReglesCalc_Frm::aVerifExprExecute()
{
    const RuleFormula kind = CurrentFormula();
    const rz::DBMemo *memo = FormulaMemo(kind);
    // selectedText separates lines with U+2029, which is turned back into '\n' so the checked text
    // has the same line breaks as the stored formula.
    QString text = memo->textCursor().selectedText();
    if (text.isEmpty())
        text = memo->toPlainText();
    else
        text.replace(QChar::ParagraphSeparator, u'\n');
    FormulaEvaluator(kind).CheckExprValid(text);
    // Shown only if CheckExprValid returns normally.
    rz::showMessage(rz::MessageIcon::Information, QStringLiteral("L'expression est valide!"));
}

void TReglesCalc_Frm::RestoreDefaultExecute(DefaultFormulaVariant variant)
{
    const QString path = DefaultFormulaPath(variant, DefaultFormulaUse::Restore);
    DataSet &rules = m_module->cldsRgCalc;
    // Nothing to do without a file for this page, a writable open dataset or a current rule.
    if (path.isEmpty() || !rulesModifiable() || rules.isEmpty())
        return;
    rz::Field &field = rules.fieldByName(fieldName(CurrentFormula()));
    // A read-only field is left alone before the file is even read.
    if (field.isReadOnly())
        return;
    // Read first: a file that cannot be read leaves the rule as it was.
    const QString text = rz::DefaultFormulaFiles::read(path);
    // A rule in Browse goes into edit. A rule already in Edit or Insert keeps its state and takes
    // the text as an unapplied change.
    if (rules.state() == rz::DataSetState::Browse)
        rules.edit();
    field.setAsString(text);
}

void TReglesCalc_Frm::SaveDefaultExecute(DefaultFormulaVariant variant)
{
    const QString path = DefaultFormulaPath(variant, DefaultFormulaUse::Save);
    DataSet &rules = m_module->cldsRgCalc;
    // Unlike restore, saving needs only a current rule, not a writable dataset.
    if (path.isEmpty() || rules.isEmpty())
        return;
    // Writes the formula field of the current page to the default file.
    rz::DefaultFormulaFiles::write(path, rules.fieldByName(fieldName(CurrentFormula())).asString());
}

bool TReglesCalc_Frm::FormCloseQuery()
{
    bool saved = false;
    // saved stays false unless cldsRgCalcApplyUpdates returns true. An apply that throws never
    // assigns it.
    rz::runGuarded([&] { saved = m_module->cldsRgCalcApplyUpdates(); });
    return saved;
}

void TReglesCalc_Frm::SavePlacementValues(rz::SettingsStore &store, const QString &path)
{
    // Stores the grid panel's height and the grid's column layout under path, the two values
    // RestorePlacementValues reads back.
    store.writeInteger(path + GridPanelHeightValue, m_ui->pnlGrid->height());
    store.writeStringList(path + ColumnsValue, rz::gridColumnsLayout(*m_ui->dbgMain));
}

void TReglesCalc_Frm::RestorePlacementValues(rz::SettingsStore &store, const QString &path)
{
    // Each value is restored only if it was stored. With no height stored, the splitter keeps its
    // current sizes.
    if (store.exists(path + ColumnsValue))
        rz::applyGridColumnsLayout(*m_ui->dbgMain, store.readStringList(path + ColumnsValue));
    if (!store.exists(path + GridPanelHeightValue))
        return;
    // Example: a stored height of 200 with splitter sizes 300 and 500 gives 200 and 600. A
    // negative height becomes 0, and a height above the total gives the other pane 0.
    const int gridHeight = std::max(0, store.readInteger(path + GridPanelHeightValue, 0));
    const QList<int> sizes = m_ui->spMain->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // A total of 0, as before the splitter has sizes, leaves it unchanged.
    if (total > 0)
        m_ui->spMain->setSizes({gridHeight, std::max(0, total - gridHeight)});
}
