/*
 * A wizard that drives TExportEcr_DM: it adds the pages (introduction, profile and selection, file
 * format, output columns, calculated columns, equivalences, then the log), keeps the module's
 * selection, columns and equivalences in step with the controls, and starts the export. Profiles
 * are read and written as rz::ExportProfile through a ProfileStore, and the empty code holds the
 * defaults. m_loading stops change handlers while controls are filled from code. m_calcRow and
 * m_equiField name the calculated column and the equivalence column being edited.
 * JvWizardSelectNextPage checks each page change, and process runs the export into the log page.
 */
#include "accounting/export/ExportEcrFrm.h"

#include "accounting/export/ExportProfile.h"
#include "framework/ProfileStore.h"
#include "framework/ZEPHTokens.h"
#include "framework/expressions/ZEPHEval.h"
#include "framework/forms/DateFormatBox.h"
#include "framework/forms/EquivalenceGrid.h"
#include "framework/forms/KVAppOptions.h"
#include "framework/forms/ProfileBar.h"
#include "framework/forms/SeparatorBox.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/LogPanel.h"
#include "platform/ui/WaitCursor.h"
#include "shell/GlobalDM.h"

#include "ui_ExportEcrCalc.h"
#include "ui_ExportEcrColumns.h"
#include "ui_ExportEcrEqui.h"
#include "ui_ExportEcrFormat.h"
#include "ui_ExportEcrIntro.h"
#include "ui_ExportEcrProfil.h"

#include <QtCore/QDate>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMenu>

namespace {

// Both roles are Qt::UserRole; they are used on different lists (the journals and the equivalence
// columns), so they never meet on one item.
constexpr int JournalIdRole = Qt::UserRole;
constexpr int FieldNameRole = Qt::UserRole;

// A null date gives empty text, so the edit shows nothing and UpdateSelection later reads the
// bound as not given.
QString dateText(rz::DateTime date)
{
    return date.isNull() ? QString() : rz::DateToStr(date);
}

} // namespace

// The pages are added in the order the wizard shows them, and the log page comes last. FormCreate
// runs only after every page exists, because it wires their widgets and fills them.
TExportEcr_Frm::TExportEcr_Frm(TGlobalDataModule &globalData, QWidget *parent)
    : rz::BatchWizard({QStringLiteral("Exportation des écritures"), 242000,
                       QStringLiteral("Divavuzoduduviz : Exportation des écritures"),
                       QStringLiteral("TExportEcr_Frm\\"), true, true, true},
                      parent),
      FDataModule(std::make_unique<TExportEcr_DM>(globalData)),
      m_store(std::make_unique<rz::ProfileStore>(globalData.ProgramDir(),
                                                 QString::fromLatin1(rz::ProfileStore::ExportFileName))),
      m_intro(std::make_unique<Ui::ExportEcrIntro>()), m_profil(std::make_unique<Ui::ExportEcrProfil>()),
      m_format(std::make_unique<Ui::ExportEcrFormat>()), m_columns(std::make_unique<Ui::ExportEcrColumns>()),
      m_calc(std::make_unique<Ui::ExportEcrCalc>()), m_equi(std::make_unique<Ui::ExportEcrEqui>())
{
    setObjectName(QStringLiteral("ExportEcr_Frm"));
    addFormPage(*m_intro);
    addFormPage(*m_profil);
    addFormPage(*m_format);
    addFormPage(*m_columns);
    addFormPage(*m_calc);
    addFormPage(*m_equi);
    addLogPage();
    logPage().setTitleText(QStringLiteral("Traitement"));
    logPage().logPanel().setFollow(rz::LogPanel::Follow::WhileFocused);
    FormCreate();
}

TExportEcr_Frm::~TExportEcr_Frm() = default;

void TExportEcr_Frm::FormCreate()
{
    Ui::ExportEcrProfil &p = *m_profil;
    connect(p.profileBar, &rz::ProfileBar::codeChanged, this, [this] { LoadProfile(); });
    connect(p.profileBar, &rz::ProfileBar::saveRequested, this, [this] { SaveProfile(); });
    connect(p.profileBar, &rz::ProfileBar::deleteRequested, this, [this] { DeleteProfile(); });
    // The dialog opens on the current file name; only an accepted, nonempty choice replaces it.
    connect(p.bBrowse, &QPushButton::clicked, this, [this] {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({QStringLiteral("Textes (*.txt)"), QStringLiteral("Tous (*.*)")});
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        dialog.selectFile(m_profil->edFileName->text());
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            m_profil->edFileName->setText(dialog.selectedFiles().first());
    });
    // A change of the entries chosen asks for a new reading.
    connect(p.clbJournaux, &QListWidget::itemChanged, this, [this] {
        // While a profile is loaded, LoadDefaults sets the checks item by item; the selection is
        // rebuilt once, at its end.
        if (!m_loading)
            UpdateSelection();
    });
    // Each keystroke rebuilds the selection; a date that does not parse is reported only when the
    // profile page is left.
    connect(p.edDateDeb, &QLineEdit::textChanged, this, [this] { UpdateSelection(); });
    connect(p.edDateFin, &QLineEdit::textChanged, this, [this] { UpdateSelection(); });
    // The warning depends on both the cancellation box and the transfer state, so both handlers
    // refresh it.
    connect(p.cbCanceled, &QCheckBox::toggled, this, [this] {
        UpdateSelection();
        UpdateWarning();
    });
    connect(p.cbTransfered, &QComboBox::currentIndexChanged, this, [this] {
        UpdateSelection();
        UpdateWarning();
    });

    // The group makes the two decimal buttons exclusive; the group is owned by the form.
    auto *decimals = new QButtonGroup(this);
    decimals->addButton(m_format->rbDecComma);
    decimals->addButton(m_format->rbDecPoint);

    Ui::ExportEcrColumns &c = *m_columns;
    c.bAdd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    c.bRemove->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(c.bAdd, &QPushButton::clicked, this, [this] { AddColumn(); });
    connect(c.bRemove, &QPushButton::clicked, this, [this] { RemoveColumn(); });
    connect(c.bUp, &QPushButton::clicked, this, [this] { MoveColumn(-1); });
    connect(c.bDown, &QPushButton::clicked, this, [this] { MoveColumn(1); });
    // Row -1 disables all three buttons. With 3 columns and row 2, Up is enabled and Down is not,
    // since 2 + 1 < 3 is false.
    connect(c.jvlOutput, &QListWidget::currentRowChanged, this, [this](int row) {
        const int count = m_columns->jvlOutput->count();
        m_columns->bRemove->setEnabled(row >= 0);
        m_columns->bUp->setEnabled(row > 0);
        m_columns->bDown->setEnabled(row >= 0 && row + 1 < count);
    });
    connect(c.lbFields, &QListWidget::itemDoubleClicked, this, [this] { AddColumn(); });

    Ui::ExportEcrCalc &k = *m_calc;
    connect(k.lbCalcFields, &QListWidget::currentRowChanged, this, [this](int row) { ShowCalcField(row); });
    // Nothing happens when no calculated column is shown or the name did not change. A refused
    // name puts the old one back in the edit, and the list item is renamed only after the module
    // has accepted the new name.
    connect(k.edCalcName, &QLineEdit::editingFinished, this, [this] {
        if (m_calcRow < 0 || m_calcRow >= FDataModule->jvmCalcFields().size())
            return;
        const QString old = FDataModule->jvmCalcFields().at(m_calcRow).CalcFieldName;
        const QString typed = m_calc->edCalcName->text();
        if (typed == old)
            return;
        try {
            FDataModule->RenameCalcField(old, typed);
        } catch (const EExportEcr_DM &e) {
            rz::showMessage(rz::MessageIcon::Error, e.message());
            m_calc->edCalcName->setText(old);
            return;
        }
        m_calc->lbCalcFields->item(m_calcRow)->setText(typed);
    });
    // The formula goes straight into the shown column; the m_loading guard keeps ShowCalcField's
    // filling of the editor from writing into it.
    connect(k.edFormule, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading && m_calcRow >= 0 && m_calcRow < FDataModule->jvmCalcFields().size())
            FDataModule->jvmCalcFields()[m_calcRow].Formule = m_calc->edFormule->toPlainText();
    });
    k.edFormule->setContextMenuPolicy(Qt::CustomContextMenu);
    // "Editer" opens the evaluator's editor on the formula edit and is enabled only while a column
    // is shown; the evaluator's data set is the first entry read. Errors from either action are
    // shown as messages.
    connect(k.edFormule, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        QAction *edit = menu.addAction(QStringLiteral("&Editer la formule..."), this, [this] {
            TZEPHEval &eval = FDataModule->ZEPHEval();
            try {
                eval.Edit(m_calc->edFormule);
            } catch (const std::exception &) {
                rz::showMessage(rz::MessageIcon::Error, rz::BatchRun::messageOf(std::current_exception()));
            }
        });
        edit->setEnabled(m_calcRow >= 0);
        menu.addAction(QStringLiteral("&Vérifier la formule"), this, [this] { CheckFormula(); });
        menu.exec(m_calc->edFormule->viewport()->mapToGlobal(at));
    });

    Ui::ExportEcrEqui &e = *m_equi;
    // Loading values needs entries read and a column shown. "Other values" adds the row "<Autres
    // valeurs>" with an empty replacement, which FormatValue uses for values that no other row
    // matches.
    rz::EquivalenceGrid::Actions actions;
    actions.loadText = QStringLiteral("Charger les valeurs depuis les écritures");
    actions.canLoad = [this] { return FDataModule->ecrTableOpen() && !m_equiField.isEmpty(); };
    actions.load = [this] { LoadEquiValues(); };
    actions.canDefine = [this] { return !m_equiField.isEmpty(); };
    actions.defineOther = [this] { m_equi->gridEqui->addPair(TExportEcr_DM::AutresValeurs, QString()); };
    e.gridEqui->setActions(std::move(actions));
    // The grid's pending edits are saved while m_equiField still names the previous column; only
    // then is the new column shown.
    connect(e.lbFields, &QListWidget::currentRowChanged, this, [this](int row) {
        CheckEquiSaved();
        ShowEquivalences(row);
    });

    // The journals are listed first, because LoadDefaults sets the check state of the items
    // already in the list.
    FillJournals();
    m_profil->profileBar->setCodes(m_store->codes());
    // The defaults: the profile of the empty code.
    LoadDefaults(rz::ExportProfile::read(m_store->ini(), QString()));
    if (TKVApplicationOptions *options = GetKVApplicationOptions())
        options->ApplyOptionsTo(this, true);
}

// Row 0 is a bold header that cannot be checked, so every loop over journals starts at row 1.
// Signals are blocked so that building the list fires no itemChanged.
void TExportEcr_Frm::FillJournals()
{
    QListWidget &list = *m_profil->clbJournaux;
    const QSignalBlocker blocker(list);
    list.clear();
    auto *header = new QListWidgetItem(QStringLiteral("Journaux"), &list);
    header->setFlags(Qt::ItemIsEnabled);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    for (const auto &[id, label] : FDataModule->FillJourList()) {
        auto *item = new QListWidgetItem(label, &list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
        item->setData(JournalIdRole, id);
    }
}

// Every control is set from the profile under m_loading; then the selection, the warning and the
// column lists are rebuilt once. The dates do not come from the profile: they are the bounds of
// the first year still open, or those of the year holding today while no year is closed.
void TExportEcr_Frm::LoadDefaults(const rz::ExportProfile &profile)
{
    m_loading = true;
    Ui::ExportEcrProfil &p = *m_profil;
    Ui::ExportEcrFormat &f = *m_format;
    p.profileBar->setProfileName(profile.name);
    p.edFileName->setText(profile.fileName);
    p.cbCanceled->setChecked(profile.canceledEcr);
    for (int i = 1; i < p.clbJournaux->count(); ++i) {
        QListWidgetItem *item = p.clbJournaux->item(i);
        item->setCheckState(profile.journals.contains(item->data(JournalIdRole).toInt()) ? Qt::Checked : Qt::Unchecked);
    }
    // The first year still open, or the year of today while none is closed.
    TGlobalDataModule &global = FDataModule->globalData();
    rz::DateTime begin, end;
    if (global.ClosedExercicesCount() == 0)
        global.ExerciceBounds(rz::DateTime::fromDate(QDate::currentDate()), begin, end);
    else
        global.FirstNotClosedExerciceBounds(begin, end);
    p.edDateDeb->setText(dateText(begin));
    p.edDateFin->setText(dateText(end));
    f.separators->setFieldSeparator(profile.fieldSep);
    f.separators->setQuoteCharacter(profile.frameSep);
    f.cbColsOnFirstRow->setChecked(profile.colsOnFirstRow);
    (profile.decSep == u',' ? f.rbDecComma : f.rbDecPoint)->setChecked(true);
    f.dateFormat->setFormat(profile.dateSep, profile.dateSeq);
    f.edLogTrue->setText(profile.logTrue);
    f.edLogFalse->setText(profile.logFalse);
    // Cleared before the profile replaces the columns, so CheckEquiSaved cannot write the grid's
    // old pairs into a column of the new profile.
    m_equiField.clear();
    FDataModule->ApplyProfile(profile);
    m_loading = false;
    UpdateSelection();
    UpdateWarning();
    FillColumnLists();
}

// Shown when cancelled entries are included and the transfer choice is not the first one (not
// transferred).
void TExportEcr_Frm::UpdateWarning()
{
    m_profil->lWarning->setVisible(m_profil->cbCanceled->isChecked() && m_profil->cbTransfered->currentIndex() != 0);
}

// Rebuilds the selection from the controls and hands it to the module even when a date is wrong. A
// blank date leaves that bound null; false means a nonblank date did not parse. During loading it
// does nothing and reports success.
bool TExportEcr_Frm::UpdateSelection()
{
    if (m_loading)
        return true;
    Ui::ExportEcrProfil &p = *m_profil;
    TExportEcr_DM::Selection s;
    for (int i = 1; i < p.clbJournaux->count(); ++i)
        if (p.clbJournaux->item(i)->checkState() == Qt::Checked)
            s.journals << p.clbJournaux->item(i)->data(JournalIdRole).toInt();
    bool valid = true;
    // Each pair links an edit to the bound it fills.
    for (auto [edit, date] : {std::pair{p.edDateDeb, &s.dateDeb}, std::pair{p.edDateFin, &s.dateFin}}) {
        const QString text = edit->text().trimmed();
        if (!text.isEmpty() && !rz::TryStrToDate(text, *date))
            valid = false;
    }
    s.canceled = p.cbCanceled->isChecked();
    // Index 1 gives Transferred, 2 gives All, and any other index, -1 included, gives
    // NotTransferred.
    s.transfered = p.cbTransfered->currentIndex() == 1   ? TExportEcr_DM::TransferState::Transferred
                   : p.cbTransfered->currentIndex() == 2 ? TExportEcr_DM::TransferState::All
                                                         : TExportEcr_DM::TransferState::NotTransferred;
    FDataModule->SetSelection(s);
    return valid;
}

// The format of page 3; a null quote means values are not quoted.
TExportEcr_DM::FileFormat TExportEcr_Frm::Format() const
{
    TExportEcr_DM::FileFormat format;
    format.fieldSep = m_format->separators->fieldSeparator();
    format.quote = m_format->separators->quoteCharacter();
    format.colsOnFirstRow = m_format->cbColsOnFirstRow->isChecked();
    format.decSep = m_format->rbDecComma->isChecked() ? u',' : u'.';
    format.dateSeq = m_format->dateFormat->sequence();
    format.logTrue = m_format->edLogTrue->text();
    format.logFalse = m_format->edLogFalse->text();
    return format;
}

// The reverse of LoadDefaults, except the dates, which are computed again on each load. The date
// separator is taken from the date box apart from the sequence, and the output columns come from
// the module.
rz::ExportProfile TExportEcr_Frm::ProfileFromControls() const
{
    const Ui::ExportEcrProfil &p = *m_profil;
    rz::ExportProfile profile;
    profile.name = p.profileBar->profileName();
    profile.fileName = p.edFileName->text();
    profile.canceledEcr = p.cbCanceled->isChecked();
    for (int i = 1; i < p.clbJournaux->count(); ++i)
        if (p.clbJournaux->item(i)->checkState() == Qt::Checked)
            profile.journals << p.clbJournaux->item(i)->data(JournalIdRole).toInt();
    const TExportEcr_DM::FileFormat format = Format();
    profile.fieldSep = format.fieldSep;
    profile.frameSep = format.quote;
    profile.colsOnFirstRow = format.colsOnFirstRow;
    profile.decSep = format.decSep;
    profile.dateSep = m_format->dateFormat->dateSeparator();
    profile.dateSeq = format.dateSeq;
    profile.logTrue = format.logTrue;
    profile.logFalse = format.logFalse;
    FDataModule->StoreColumns(profile);
    return profile;
}

// The store maps the typed code to a stored one; an empty result leaves the controls as they are.
void TExportEcr_Frm::LoadProfile()
{
    const QString code = m_store->find(m_profil->profileBar->code());
    if (!code.isEmpty())
        LoadDefaults(rz::ExportProfile::read(m_store->ini(), code));
}

// A blank code saves nothing. The grid's edits are copied first so the profile holds them, and the
// code list is refreshed so a new code appears.
void TExportEcr_Frm::SaveProfile()
{
    const QString typed = m_profil->profileBar->code();
    if (typed.isEmpty())
        return;
    CheckEquiSaved();
    ProfileFromControls().write(m_store->ini(), m_store->sectionFor(typed));
    m_profil->profileBar->setCodes(m_store->codes());
}

// After the erase, the code is cleared and the defaults of the empty code are loaded again.
void TExportEcr_Frm::DeleteProfile()
{
    m_store->erase(m_profil->profileBar->code());
    m_profil->profileBar->setCode(QString());
    m_profil->profileBar->setCodes(m_store->codes());
    LoadDefaults(rz::ExportProfile::read(m_store->ini(), QString()));
}

// The left list shows every view column, required ones in red and the calculated-column entry in
// blue; its current row is kept, or set to 0 when none was chosen. The output list is rebuilt from
// ExportCols with its row clamped (row 4 with 3 columns gives 2). The signal is emitted so the
// buttons follow even when the row did not change.
void TExportEcr_Frm::FillColumnLists()
{
    Ui::ExportEcrColumns &c = *m_columns;
    {
        const QSignalBlocker blocker(c.lbFields);
        const int current = c.lbFields->currentRow();
        c.lbFields->clear();
        for (const TExportEcr_DM::EcrField &field : FDataModule->jvmEcrFields()) {
            auto *item = new QListWidgetItem(field.FieldAlias, c.lbFields);
            if (field.Required)
                item->setForeground(Qt::red);
            else if (field.isCalcEntry())
                item->setForeground(Qt::blue);
        }
        c.lbFields->setCurrentRow(qMax(0, current));
    }
    c.bAdd->setEnabled(c.lbFields->count() > 0);
    const int selected = c.jvlOutput->currentRow();
    c.jvlOutput->clear();
    c.jvlOutput->addItems(FDataModule->ExportCols());
    c.jvlOutput->setCurrentRow(qMin(selected, c.jvlOutput->count() - 1));
    emit c.jvlOutput->currentRowChanged(c.jvlOutput->currentRow());
}

// The calculated-column entry creates a new calculated column, which AddCalcField itself appends
// to the output list; any other row appends its alias. The new last output row is then selected.
void TExportEcr_Frm::AddColumn()
{
    const int row = m_columns->lbFields->currentRow();
    if (row < 0 || row >= FDataModule->jvmEcrFields().size())
        return;
    const TExportEcr_DM::EcrField &field = FDataModule->jvmEcrFields().at(row);
    if (field.isCalcEntry())
        FDataModule->AddCalcField();
    else
        FDataModule->ExportCols() << field.FieldAlias;
    FillColumnLists();
    m_columns->jvlOutput->setCurrentRow(m_columns->jvlOutput->count() - 1);
}

// RemoveOutputCol also drops a calculated column of that name. The same index stays selected,
// clamped: removing row 2 of 3 selects row 1.
void TExportEcr_Frm::RemoveColumn()
{
    const int row = m_columns->jvlOutput->currentRow();
    if (row < 0)
        return;
    FDataModule->RemoveOutputCol(row);
    FillColumnLists();
    m_columns->jvlOutput->setCurrentRow(qMin(row, m_columns->jvlOutput->count() - 1));
}

// A step of -1 moves up and +1 moves down; a move past either end, such as row 0 with step -1,
// does nothing.
void TExportEcr_Frm::MoveColumn(int step)
{
    const int row = m_columns->jvlOutput->currentRow();
    QStringList &cols = FDataModule->ExportCols();
    if (row < 0 || row + step < 0 || row + step >= cols.size())
        return;
    cols.swapItemsAt(row, row + step);
    FillColumnLists();
    m_columns->jvlOutput->setCurrentRow(row + step);
}

// Signals are blocked while the list is built, so the first column, or none, is shown once by the
// explicit call.
void TExportEcr_Frm::FillCalcList()
{
    QListWidget &list = *m_calc->lbCalcFields;
    const QSignalBlocker blocker(list);
    list.clear();
    for (const TExportEcr_DM::CalcField &calc : FDataModule->jvmCalcFields())
        list.addItem(calc.CalcFieldName);
    list.setCurrentRow(list.count() > 0 ? 0 : -1);
    ShowCalcField(list.currentRow());
}

// m_calcRow is set before the editors are filled, and m_loading keeps the formula handler from
// writing during the filling. A row out of range empties and disables both editors.
void TExportEcr_Frm::ShowCalcField(int row)
{
    m_calcRow = row;
    m_loading = true;
    const bool valid = row >= 0 && row < FDataModule->jvmCalcFields().size();
    m_calc->edCalcName->setText(valid ? FDataModule->jvmCalcFields().at(row).CalcFieldName : QString());
    m_calc->edFormule->setPlainText(valid ? FDataModule->jvmCalcFields().at(row).Formule : QString());
    m_calc->edCalcName->setEnabled(valid);
    m_calc->edFormule->setEnabled(valid);
    m_loading = false;
}

// The evaluator checks the formula in the edit: an error is shown and gives false; a valid formula
// is announced and gives true.
bool TExportEcr_Frm::CheckFormula()
{
    try {
        FDataModule->ZEPHEval().CheckExprValid(m_calc->edFormule->toPlainText());
    } catch (const std::exception &) {
        rz::showMessage(rz::MessageIcon::Error, rz::BatchRun::messageOf(std::current_exception()));
        return false;
    }
    rz::showMessage(rz::MessageIcon::Information, QStringLiteral("L'expression est valide!"));
    return true;
}

// Lists only the columns that take equivalences and are among the output columns. Each item shows
// the alias and carries the field name, because findByName searches by name.
void TExportEcr_Frm::FillEquiFieldList()
{
    QListWidget &list = *m_equi->lbFields;
    const QSignalBlocker blocker(list);
    list.clear();
    for (const TExportEcr_DM::EcrField &field : FDataModule->jvmEcrFields())
        if (field.CheckEqui && FDataModule->ExportCols().contains(field.FieldAlias)) {
            auto *item = new QListWidgetItem(field.FieldAlias, &list);
            item->setData(FieldNameRole, field.FieldName);
        }
    list.setCurrentRow(list.count() > 0 ? 0 : -1);
    ShowEquivalences(list.currentRow());
}

// m_equiField becomes empty when no row is chosen, and the grid is then empty and disabled. The
// pick list is cleared for every column.
void TExportEcr_Frm::ShowEquivalences(int row)
{
    QListWidgetItem *item = row >= 0 ? m_equi->lbFields->item(row) : nullptr;
    m_equiField = item ? item->data(FieldNameRole).toString() : QString();
    m_equi->lCurrentField->setText(item ? item->text() : QString());
    rz::EquivalenceGrid &grid = *m_equi->gridEqui;
    grid.setPickList({}, true);
    const TExportEcr_DM::EcrField *field = m_equiField.isEmpty() ? nullptr : FDataModule->findByName(m_equiField);
    grid.setPairs(field ? field->OrgValues : QStringList(), field ? field->DestValues : QStringList());
    grid.setEnabled(field != nullptr);
}

// Copies the grid's pairs into the shown column only when they changed; the flag is cleared so a
// second call copies nothing.
void TExportEcr_Frm::CheckEquiSaved()
{
    rz::EquivalenceGrid &grid = *m_equi->gridEqui;
    TExportEcr_DM::EcrField *field = m_equiField.isEmpty() ? nullptr : FDataModule->findByName(m_equiField);
    if (!grid.isModified() || !field)
        return;
    field->OrgValues = grid.orgValues();
    field->DestValues = grid.destValues();
    grid.setModified(false);
}

// The entries are read first, since the values come from them; a missing journal or date is shown
// as a message and nothing is added. Only values not yet among the grid's original values are
// added, each with the text that would be written.
void TExportEcr_Frm::LoadEquiValues()
{
    const TExportEcr_DM::EcrField *field = m_equiField.isEmpty() ? nullptr : FDataModule->findByName(m_equiField);
    if (!field || !FDataModule->ExportCols().contains(field->FieldAlias))
        return;
    try {
        const rz::WaitCursor wait;
        FDataModule->LoadEcrTable();
    } catch (const EExportEcr_DM &e) {
        rz::showMessage(rz::MessageIcon::Error, e.message());
        return;
    }
    rz::EquivalenceGrid &grid = *m_equi->gridEqui;
    for (const auto &[value, written] : FDataModule->LoadEquiValues(m_equiField, grid.orgValues(), Format()))
        grid.addPair(value, written);
}

// Returns the page to go to, or -1 to stay. backTo sends the user back to the page at fault, or
// keeps them in place when they are leaving it: a missing required column while moving from Calc
// to Equi returns PageColumns, while moving from Columns it returns -1.
int TExportEcr_Frm::JvWizardSelectNextPage(int from, int to)
{
    if (from == PageEqui)
        CheckEquiSaved();
    const auto backTo = [from](int page) { return from == page ? -1 : page; };
    // The dates are checked only when moving forward from the profile page; going back is always
    // allowed.
    if (from == PageProfil && to > from && !UpdateSelection()) {
        rz::showMessage(rz::MessageIcon::Error,
                        QStringLiteral("Saisissez les dates d'effet sous la forme jj/mm/aaaa."));
        return -1;
    }
    if (to == PageColumns) {
        const TExportEcr_DM::FileFormat format = Format();
        if (format.fieldSep.isNull()) {
            rz::showMessage(rz::MessageIcon::Error, QStringLiteral("Le séparateur de champs n'est pas défini"));
            return backTo(PageFormat);
        }
        if (m_format->separators->quoteChosen() && format.quote.isNull()) {
            rz::showMessage(rz::MessageIcon::Error,
                            QStringLiteral("Le caractère d'encadrement des chaines n'est pas défini"));
            return backTo(PageFormat);
        }
        // The pair the reading back would refuse is refused before anything is written.
        try {
            TExportEcr_DM::CheckFileFormat(format);
        } catch (const EDispatchTokens &e) {
            rz::showMessage(rz::MessageIcon::Error, e.message());
            return backTo(PageFormat);
        }
        // The selection is rebuilt so selectionRead tells whether the entries read still match the
        // controls; they are read again only after a change.
        UpdateSelection();
        if (!FDataModule->selectionRead()) {
            try {
                const rz::WaitCursor wait;
                FDataModule->LoadEcrTable();
            } catch (const EExportEcr_DM &e) {
                rz::showMessage(rz::MessageIcon::Error, e.message());
                return backTo(PageProfil);
            }
        }
        FillColumnLists();
    }
    // With no calculated column the Calc page is skipped, and the Equi checks below then apply.
    if (to == PageCalc && !FDataModule->CalcFieldsFound())
        to = PageEqui;
    if (to == PageCalc)
        FillCalcList();
    if (to == PageEqui) {
        if (!FDataModule->AllRequiredFieldsNotified()) {
            rz::showMessage(rz::MessageIcon::Error,
                            QStringLiteral("Certains champs obligatoires ne sont pas affectés"));
            return backTo(PageColumns);
        }
        FillEquiFieldList();
    }
    return to;
}

// On the log page, before the run has started or finished, a refused file name keeps the wizard
// open with a message; any other accept goes to the base class.
void TExportEcr_Frm::accept()
{
    if (currentId() == logPageId() && !processRunning() && !processDone()) {
        try {
            TExportEcr_DM::CheckOutPutFileName(m_profil->edFileName->text());
        } catch (const EExportEcr_DM &e) {
            rz::showMessage(rz::MessageIcon::Error, e.message());
            return;
        }
    }
    rz::BatchWizard::accept();
}

// The profile is saved when asked and a code is given. The grid's edits and the selection are
// taken from the screen before Export, so the run uses what the user sees.
void TExportEcr_Frm::process()
{
    if (m_profil->cbSaveProf->isChecked() && !m_profil->profileBar->code().isEmpty())
        SaveProfile();
    CheckEquiSaved();
    UpdateSelection();
    FDataModule->Export(m_profil->edFileName->text(), run(), Format());
}
