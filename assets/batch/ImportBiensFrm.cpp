/*
 * Runs a five-page wizard that imports asset rows from a delimited text file, followed by a log
 * page where process runs the import. The pages cover the profile and file, the number, date and
 * flag formats, the file column feeding each asset column, and the equivalences that translate
 * file values into stored values. The match list, the file that was read and each column's value
 * pairs live in TImportBiens_DM; the grids only show and edit them. Edits in the equivalence grid
 * reach the match list only through CheckEquiSaved. Profiles are saved and loaded as
 * rz::ImportProfile through a ProfileStore.
 */
#include "assets/batch/ImportBiensFrm.h"

#include "assets/batch/ImportProfile.h"
#include "framework/ProfileStore.h"
#include "framework/ZEPHTokens.h"
#include "framework/forms/DateFormatBox.h"
#include "framework/forms/EquivalenceGrid.h"
#include "framework/forms/KVAppOptions.h"
#include "framework/forms/ProfileBar.h"
#include "framework/forms/SeparatorBox.h"
#include "framework/forms/ZEPHTableViewerFrm.h"
#include "platform/core/MessageBox.h"
#include "platform/data/DataSet.h"
#include "platform/ui/LogPanel.h"
#include "platform/ui/WaitCursor.h"
#include "shell/GlobalDM.h"

#include "ui_ImportBiensColumns.h"
#include "ui_ImportBiensEqui.h"
#include "ui_ImportBiensFormats.h"
#include "ui_ImportBiensIntro.h"
#include "ui_ImportBiensProfil.h"

#include <QtCore/QSet>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QInputDialog>

#include <algorithm>

// The data module, profile store and page forms are built before the body runs. The body adds the
// pages in the order of the Page enum, whose values JvWizardSelectNextPage and the
// currentIdChanged handler compare with page ids.
TImportBiens_Frm::TImportBiens_Frm(TGlobalDataModule &globalData, QWidget *parent)
    : rz::BatchWizard({QStringLiteral("Importation d'immobilisations"), 0,
                       QStringLiteral("Divavuzoduduviz : Importation"), QStringLiteral("TImportBiens_Frm\\"), true,
                       true, true},
                      parent),
      FDataModule(std::make_unique<TImportBiens_DM>(globalData)),
      m_store(std::make_unique<rz::ProfileStore>(globalData.ProgramDir(),
                                                 QString::fromLatin1(rz::ProfileStore::ImportFileName))),
      m_intro(std::make_unique<Ui::ImportBiensIntro>()), m_profil(std::make_unique<Ui::ImportBiensProfil>()),
      m_formats(std::make_unique<Ui::ImportBiensFormats>()), m_columns(std::make_unique<Ui::ImportBiensColumns>()),
      m_equi(std::make_unique<Ui::ImportBiensEqui>())
{
    setObjectName(QStringLiteral("ImportBiens_Frm"));
    // Room on the columns page for each asset column's name, what it holds
    // and the file column chosen, without scrolling sideways.
    setMinimumWidth(940);
    addFormPage(*m_intro);
    addFormPage(*m_profil);
    addFormPage(*m_formats);
    addFormPage(*m_columns);
    addFormPage(*m_equi);
    addLogPage();
    logPage().setTitleText(QStringLiteral("Traitement"));
    logPage().logPanel().setFollow(rz::LogPanel::Follow::WhileFocused);
    // The default asker opens a text dialog prefilled with the current value. On OK the typed text
    // replaces value and true is returned; on cancel value is left as it was and false is
    // returned.
    m_askNewValue = [this](const QString &field, QString &value) {
        bool ok = false;
        const QString typed = QInputDialog::getText(this, QStringLiteral("Nouvelle valeur pour'%1'").arg(field),
                                                    QStringLiteral("Valeur:"), QLineEdit::Normal, value, &ok);
        if (ok)
            value = typed;
        return ok;
    };
    // FormCreate wires the widgets of the pages, so it must run after they have been added.
    FormCreate();
}

TImportBiens_Frm::~TImportBiens_Frm() = default;

void TImportBiens_Frm::FormCreate()
{
    Ui::ImportBiensProfil &p = *m_profil;
    Ui::ImportBiensFormats &f = *m_formats;
    // The group makes the point and comma buttons exclusive; it is parented to the form so it goes
    // with it.
    auto *decimals = new QButtonGroup(this);
    decimals->addButton(f.rbDecPoint);
    decimals->addButton(f.rbDecComma);
    // Changing the typed code loads the profile with that code at once; saving and deleting act on
    // the same code.
    connect(p.profileBar, &rz::ProfileBar::codeChanged, this, [this] { LoadProfile(); });
    connect(p.profileBar, &rz::ProfileBar::saveRequested, this, [this] { SaveProfile(); });
    connect(p.profileBar, &rz::ProfileBar::deleteRequested, this, [this] { DeleteProfile(); });
    connect(p.bBrowse, &QPushButton::clicked, this, [this] {
        // The dialog starts at the current file name; a cancelled dialog returns an empty name,
        // which leaves the field as it was.
        const QString name = QFileDialog::getOpenFileName(this, QString(), m_profil->edFileName->text(),
                                                          QStringLiteral("Text (*.txt);;CSV (*.csv)"));
        if (!name.isEmpty())
            m_profil->edFileName->setText(name);
    });

    Ui::ImportBiensColumns &c = *m_columns;
    c.gridMatch->setColumnCount(MatchColumnCount);
    c.gridMatch->setHorizontalHeaderLabels({QStringLiteral("Champs de la table immobilisations"),
                                            QStringLiteral("Contenu (unité)"),
                                            QStringLiteral("Colonnes du fichier d'import")});
    // The captions take what the names and the file columns' lists leave.
    c.gridMatch->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    c.gridMatch->horizontalHeader()->setSectionResizeMode(MatchCaptionColumn, QHeaderView::Stretch);
    c.gridMatch->verticalHeader()->hide();
    connect(c.bViewFile, &QPushButton::clicked, this, [this] { ViewImportFile(); });

    Ui::ImportBiensEqui &e = *m_equi;
    rz::EquivalenceGrid::Actions actions;
    actions.loadText = QStringLiteral("Charger les valeurs du fichier d'&import");
    // Loading file values needs a file already read, and adding "<Autres valeurs>" needs a column
    // on show (m_equiRow of 0 or more).
    actions.canLoad = [this] { return FDataModule->JvmImportFile().has_value(); };
    actions.load = [this] { LoadEquiValues(); };
    actions.canDefine = [this] { return m_equiRow >= 0; };
    actions.defineOther = [this] { DefineOtherValues(); };
    // A new pair's destination is the first pick-list entry other than "<Nouvelle valeur>":
    // "<Vide>" for an optional column, else the first reference label. It is empty when no column
    // is shown, because PickList is then empty.
    actions.insertDest = [this] {
        for (const QString &entry : PickList())
            if (entry != TImportBiens_DM::NouvelleValeur)
                return entry;
        return QString();
    };
    e.gridEqui->setActions(std::move(actions));
    connect(e.gridEqui, &rz::EquivalenceGrid::destinationChosen, this,
            [this](QComboBox *combo, const QString &previous) { equiDestChosen(combo, previous); });
    // The pairs of the column being left are stored first. The list row is then mapped to its
    // match row through equivalenceRows; a row out of range, such as -1, shows nothing.
    connect(e.lbFields, &QListWidget::currentRowChanged, this, [this](int index) {
        CheckEquiSaved();
        const QList<int> rows = FDataModule->equivalenceRows();
        ShowEquivalences(index >= 0 && index < rows.size() ? rows.at(index) : -1);
    });
    // Leaving the equivalence page by any route, going back included, stores the grid's edits.
    connect(this, &QWizard::currentIdChanged, this, [this](int id) {
        if (id != PageEqui)
            CheckEquiSaved();
    });

    ReadProfileList();
    // The defaults: the profile of the empty code.
    const rz::ImportProfile defaults = rz::ImportProfile::read(m_store->ini(), QString());
    // Only the field separator, date sequence, true-words and insert flag come from the defaults.
    // The quote is cleared and the decimal point chosen whatever that section holds.
    p.separators->setFieldSeparator(defaults.fieldSep);
    p.separators->setQuoteCharacter(QChar());
    f.rbDecPoint->setChecked(true);
    f.dateFormat->setFormat(QChar(), defaults.dateSeq);
    f.edLogTrue->setText(defaults.logTrue);
    c.cbOnlyInsert->setChecked(defaults.onlyInsert);
    FillMatchGrid();
    // Application options are applied only when there are some.
    if (TKVApplicationOptions *options = GetKVApplicationOptions())
        options->ApplyOptionsTo(this, true);
}

void TImportBiens_Frm::ReadProfileList()
{
    m_profil->profileBar->setCodes(m_store->codes());
}

QChar TImportBiens_Frm::FieldSeparator() const
{
    return m_profil->separators->fieldSeparator();
}

QChar TImportBiens_Frm::QuoteCharacter() const
{
    return m_profil->separators->quoteCharacter();
}

// The matches and their pairs come from the data module through StoreMatches. Unstored grid edits
// are therefore missed unless CheckEquiSaved runs first, as SaveProfile does.
rz::ImportProfile TImportBiens_Frm::ProfileFromControls() const
{
    rz::ImportProfile profile;
    profile.name = m_profil->profileBar->profileName();
    profile.fileName = m_profil->edFileName->text();
    profile.fieldSep = FieldSeparator();
    profile.frameSep = QuoteCharacter();
    profile.decSep = m_formats->rbDecComma->isChecked() ? u',' : u'.';
    profile.skipFirstLine = m_profil->cbSkipFirstLine->isChecked();
    profile.onlyInsert = m_columns->cbOnlyInsert->isChecked();
    profile.dateSep = m_formats->dateFormat->dateSeparator();
    profile.dateSeq = m_formats->dateFormat->sequence();
    profile.logTrue = m_formats->edLogTrue->text();
    FDataModule->StoreMatches(profile);
    return profile;
}

void TImportBiens_Frm::LoadProfile()
{
    // An empty result means no stored profile has the typed code, and the controls are left
    // untouched.
    const QString code = m_store->find(m_profil->profileBar->code());
    if (code.isEmpty())
        return;
    const rz::ImportProfile profile = rz::ImportProfile::read(m_store->ini(), code);
    Ui::ImportBiensProfil &p = *m_profil;
    Ui::ImportBiensFormats &f = *m_formats;
    p.profileBar->setProfileName(profile.name);
    p.edFileName->setText(profile.fileName);
    p.separators->setFieldSeparator(profile.fieldSep);
    p.separators->setQuoteCharacter(profile.frameSep);
    p.cbSkipFirstLine->setChecked(profile.skipFirstLine);
    (profile.decSep == u',' ? f.rbDecComma : f.rbDecPoint)->setChecked(true);
    f.dateFormat->setFormat(profile.dateSep, profile.dateSeq);
    f.edLogTrue->setText(profile.logTrue);
    m_columns->cbOnlyInsert->setChecked(profile.onlyInsert);
    // The data module takes the profile's matches before the grid is refilled from them; in the
    // other order the grid would show the old matches.
    FDataModule->ApplyProfile(profile);
    FillMatchGrid();
}

void TImportBiens_Frm::SaveProfile()
{
    // An empty code saves nothing. Pending grid edits are stored first so the profile holds them,
    // and the code list is read again so a new code appears in it.
    const QString typed = m_profil->profileBar->code();
    if (typed.isEmpty())
        return;
    CheckEquiSaved();
    ProfileFromControls().write(m_store->ini(), m_store->sectionFor(typed));
    ReadProfileList();
}

void TImportBiens_Frm::DeleteProfile()
{
    m_store->erase(m_profil->profileBar->code());
    m_profil->profileBar->setCode(QString());
    ReadProfileList();
}

void TImportBiens_Frm::FillMatchGrid()
{
    // Viewing the file is possible only once a file has been read.
    m_columns->bViewFile->setEnabled(FDataModule->JvmImportFile().has_value());
    QTableWidget &grid = *m_columns->gridMatch;
    const QList<TImportBiens_DM::Match> &matches = FDataModule->jvmMatch();
    // Each row's combo is reused across calls, so its handler is connected only once, when the
    // combo is created.
    grid.setRowCount(int(matches.size()));
    for (int r = 0; r < matches.size(); ++r) {
        const TImportBiens_DM::Match &m = matches.at(r);
        auto *name = new QTableWidgetItem(m.FieldName);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (m.Required)
            name->setForeground(Qt::red);
        grid.setItem(r, MatchNameColumn, name);
        auto *caption = new QTableWidgetItem(m.Caption);
        caption->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid.setItem(r, MatchCaptionColumn, caption);
        auto *combo = qobject_cast<QComboBox *>(grid.cellWidget(r, MatchFileColumn));
        if (!combo) {
            combo = new QComboBox(&grid);
            grid.setCellWidget(r, MatchFileColumn, combo);
            // The handler writes to the row captured at creation, r. The index is the position in
            // jvmImportFieldNames. LoadEquiValues and ViewImportFile read a number n above 0 as
            // file column n−1, so index 0 feeds no file column.
            connect(combo, &QComboBox::currentIndexChanged, this, [this, r](int index) {
                if (index >= 0)
                    FDataModule->jvmMatch()[r].ImportFieldNum = index;
            });
        }
        // Blocking keeps clear() and setCurrentIndex from writing back into the match list while
        // the stored number is selected again.
        const QSignalBlocker blocker(combo);
        combo->clear();
        combo->addItems(FDataModule->jvmImportFieldNames());
        combo->setCurrentIndex(m.ImportFieldNum);
    }
}

int TImportBiens_Frm::JvWizardSelectNextPage(int from, int to)
{
    if (from == PageEqui)
        CheckEquiSaved();
    // The columns page needs a field separator and, when quoting is chosen, a quote character.
    // Either lack sends the user back to the profile page.
    if (to == PageColumns) {
        const QChar separator = FieldSeparator();
        if (separator.isNull()) {
            rz::showMessage(rz::MessageIcon::Error, QStringLiteral("Le séparateur de champs n'est pas défini"));
            return PageProfil;
        }
        if (m_profil->separators->quoteChosen() && QuoteCharacter().isNull()) {
            rz::showMessage(rz::MessageIcon::Error,
                            QStringLiteral("Le caractère d'encadrement des chaines n'est pas défini"));
            return PageProfil;
        }
        const QString name = m_profil->edFileName->text().trimmed();
        const QChar quote = QuoteCharacter();
        const bool header = m_profil->cbSkipFirstLine->isChecked();
        // The file is read on the first visit or when its name, separator, quote or header choice
        // has changed since the last read. For example, coming back to this page with nothing
        // changed keeps the file already loaded.
        if (!m_fileRead || name != m_readName || separator != m_readSep || quote != m_readQuote ||
            header != m_readHeader) {
            try {
                const rz::WaitCursor wait;
                // A failed read shows the error and returns -1 without recording the parameters,
                // so the next attempt reads the file again.
                FDataModule->LoadImportFile(name, separator, header, quote);
            } catch (const EZEPHException &e) {
                rz::showMessage(rz::MessageIcon::Error, e.message());
                return -1;
            }
            m_fileRead = true;
            m_readName = name;
            m_readSep = separator;
            m_readQuote = quote;
            m_readHeader = header;
        }
        FillMatchGrid();
    }
    if (to == PageEqui) {
        // The equivalence page is refused while any required column has no file column.
        if (!FDataModule->AllRequiredFieldsNotified()) {
            rz::showMessage(rz::MessageIcon::Error,
                            QStringLiteral("Certains champs obligatoires ne sont pas affectés"));
            return -1;
        }
        fillEquiFieldList();
    }
    return to;
}

void TImportBiens_Frm::fillEquiFieldList()
{
    QListWidget &list = *m_equi->lbFields;
    // Signals are blocked so that filling the list does not run the row handler. m_equiRow is
    // reset so no earlier column counts as current, and the first column is then shown directly.
    const QSignalBlocker blocker(list);
    list.clear();
    for (int row : FDataModule->equivalenceRows())
        list.addItem(FDataModule->jvmMatch().at(row).FieldName);
    m_equiRow = -1;
    if (list.count() > 0) {
        list.setCurrentRow(0);
        ShowEquivalences(FDataModule->equivalenceRows().first());
    } else {
        ShowEquivalences(-1);
    }
}

QStringList TImportBiens_Frm::PickList() const
{
    if (m_equiRow < 0)
        return {};
    const TImportBiens_DM::Match &m = FDataModule->jvmMatch().at(m_equiRow);
    QStringList pick;
    // The entries come in this order: "<Nouvelle valeur>" when the column may add references,
    // "<Vide>" when it is optional, then the reference labels. An optional column with references
    // A and B that may add gives "<Nouvelle valeur>", "<Vide>", A, B.
    if (m.MayAddRef())
        pick << TImportBiens_DM::NouvelleValeur;
    if (!m.Required)
        pick << TImportBiens_DM::Vide;
    for (const TImportBiens_DM::RefItem &item : m.RefList)
        pick << item.label;
    return pick;
}

void TImportBiens_Frm::equiDestChosen(QComboBox *combo, const QString &previous)
{
    // Only "<Nouvelle valeur>" needs handling. The label is asked with the previous choice as its
    // start. A cancelled, blank or "<Vide>" answer restores the previous choice.
    if (combo->currentText() != TImportBiens_DM::NouvelleValeur)
        return;
    TImportBiens_DM::Match &m = FDataModule->jvmMatch()[m_equiRow];
    QString value = previous;
    const bool given = m_askNewValue && m_askNewValue(m.FieldName, value);
    value = value.trimmed();
    const QSignalBlocker blocker(combo);
    if (!given || value.isEmpty() || value == TImportBiens_DM::Vide) {
        combo->setCurrentText(previous);
        combo->setProperty("previous", previous);
        return;
    }
    // A label not yet known is added with id -1; a known label is reused.
    if (m.refIndex(value) < 0)
        m.RefList.append({value, -1});
    // Every pick list of the grid offers the new label.
    combo->setCurrentText(value);
    m_equi->gridEqui->refillPickLists(PickList());
    // The text is set again after the refill so this combo still shows the new label, and
    // "previous" records it as the accepted choice.
    combo->setCurrentText(value);
    combo->setProperty("previous", value);
}

void TImportBiens_Frm::ShowEquivalences(int row)
{
    // The row is set first because PickList below reads it. A row of -1 clears the label, the pick
    // list and the pairs.
    m_equiRow = row;
    rz::EquivalenceGrid &grid = *m_equi->gridEqui;
    m_equi->lCurrentField->setText(row >= 0 ? FDataModule->jvmMatch().at(row).FieldName : QString());
    if (row < 0) {
        grid.setPickList({}, true);
        grid.setPairs({}, {});
        return;
    }
    const TImportBiens_DM::Match &m = FDataModule->jvmMatch().at(row);
    // A column without references takes any text.
    grid.setPickList(PickList(), m.RefTable.isEmpty());
    grid.setPairs(m.OrgValues, m.DestValues);
}

void TImportBiens_Frm::CheckEquiSaved()
{
    rz::EquivalenceGrid &grid = *m_equi->gridEqui;
    // There is nothing to store when the grid is unmodified or no column is shown. Clearing the
    // flag afterwards stops repeated calls from writing again.
    if (!grid.isModified() || m_equiRow < 0)
        return;
    TImportBiens_DM::Match &m = FDataModule->jvmMatch()[m_equiRow];
    m.OrgValues = grid.orgValues();
    m.DestValues = grid.destValues();
    grid.setModified(false);
}

void TImportBiens_Frm::LoadEquiValues()
{
    const auto &file = FDataModule->JvmImportFile();
    if (!file || m_equiRow < 0)
        return;
    const TImportBiens_DM::Match &m = FDataModule->jvmMatch().at(m_equiRow);
    // A column number of 0, or one beyond the file's columns, adds nothing.
    if (m.ImportFieldNum <= 0 || m.ImportFieldNum > file->columnCount())
        return;
    rz::EquivalenceGrid &grid = *m_equi->gridEqui;
    const QStringList orgs = grid.orgValues();
    // Values already in the grid and repeated file values are skipped, and the rest are sorted. A
    // file column holding B, A, B with A already in the grid adds only B.
    const QSet<QString> present(orgs.begin(), orgs.end());
    QStringList values;
    for (int r = 0; r < file->rowCount(); ++r) {
        const QString value = file->row(r).at(m.ImportFieldNum - 1);
        if (!present.contains(value) && !values.contains(value))
            values << value;
    }
    std::sort(values.begin(), values.end());
    for (const QString &value : values) {
        QString dest;
        // A referenced column proposes the matching reference's label. Failing that, a required
        // column proposes its first reference, or "<Vide>" when it has none, and an optional
        // column proposes "<Vide>". A column without references maps a value to itself.
        if (!m.RefTable.isEmpty()) {
            const int known = m.matchingRef(value);
            if (known >= 0)
                dest = m.RefList.at(known).label;
            else if (m.Required)
                dest = m.RefList.isEmpty() ? TImportBiens_DM::Vide : m.RefList.first().label;
            else
                dest = TImportBiens_DM::Vide;
        } else {
            dest = value;
        }
        grid.addPair(value, dest);
    }
}

void TImportBiens_Frm::DefineOtherValues()
{
    if (m_equiRow < 0)
        return;
    const TImportBiens_DM::Match &m = FDataModule->jvmMatch().at(m_equiRow);
    QString dest = TImportBiens_DM::Vide;
    // "<Autres valeurs>" gets the first reference of a required, referenced column that has
    // references, otherwise "<Vide>".
    if (!m.RefTable.isEmpty() && m.Required && !m.RefList.isEmpty())
        dest = m.RefList.first().label;
    m_equi->gridEqui->addPair(TImportBiens_DM::AutresValeurs, dest);
}

void TImportBiens_Frm::ViewImportFile()
{
    const auto &file = FDataModule->JvmImportFile();
    if (!file)
        return;
    rz::DataSet table;
    QList<rz::Field *> fields;
    for (int col = 0; col < file->columnCount(); ++col) {
        // Each column named with the asset columns it feeds.
        QStringList fed;
        for (const TImportBiens_DM::Match &m : FDataModule->jvmMatch())
            if (m.ImportFieldNum == col + 1)
                fed << m.FieldName;
        rz::Field &field =
            table.addField(file->names().at(col), rz::FieldType::String, qMax(1, file->widths().at(col)));
        // A file column "Code" feeding asset columns X and Y is captioned "Code->X,Y".
        field.setDisplayLabel(file->names().at(col) +
                              (fed.isEmpty() ? QString() : QStringLiteral("->") + fed.join(u',')));
        fields << &field;
    }
    table.open();
    for (int r = 0; r < file->rowCount(); ++r) {
        table.append();
        for (int col = 0; col < fields.size(); ++col)
            fields.at(col)->setAsString(file->row(r).at(col));
        table.post();
    }
    // The viewer opens at the first row; without application options it gets no storage.
    table.first();
    const TKVApplicationOptions *options = GetKVApplicationOptions();
    ShowTableViewer(&table, QStringLiteral("Contenu du fichier d'import"), options ? options->AppStorage() : nullptr);
}

void TImportBiens_Frm::process()
{
    // The profile is saved before the import only when the box is checked and a code is typed. The
    // import reads the controls directly.
    if (m_profil->cbSaveProf->isChecked() && !m_profil->profileBar->code().isEmpty())
        SaveProfile();
    CheckEquiSaved();
    // The true-words are split on commas, so "O,OUI" becomes O and OUI.
    QStringList trueTexts = m_formats->edLogTrue->text().split(u',');
    FDataModule->Import(run(), m_columns->cbOnlyInsert->isChecked(), m_formats->rbDecComma->isChecked() ? u',' : u'.',
                        trueTexts, m_formats->dateFormat->sequence());
}
