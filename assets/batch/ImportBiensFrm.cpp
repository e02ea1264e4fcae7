#include "assets/batch/ImportBiensFrm.h"

#include "assets/batch/ImportProfile.h"
#include "framework/TransferProfiles.h"
#include "framework/ZEPHTokens.h"
#include "framework/forms/KVAppOptions.h"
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
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QMenu>

#include <algorithm>

namespace {

QChar firstChar(const QLineEdit &edit)
{
    const QString text = edit.text();
    return text.isEmpty() ? QChar() : text.at(0);
}

} // namespace

TImportBiens_Frm::TImportBiens_Frm(TGlobalDataModule &globalData, QWidget *parent)
    : rz::BatchWizard({QStringLiteral("Importation d'immobilisations"), 0,
                       QStringLiteral("Divavuzoduduviz : Importation"), QStringLiteral("TImportBiens_Frm\\")},
                      parent),
      FDataModule(std::make_unique<TImportBiens_DM>(globalData)),
      m_store(std::make_unique<rz::TransferProfileStore>(
          globalData.ProgramDir(), QString::fromLatin1(rz::TransferProfileStore::ImportFileName))),
      m_intro(std::make_unique<Ui::ImportBiensIntro>()), m_profil(std::make_unique<Ui::ImportBiensProfil>()),
      m_formats(std::make_unique<Ui::ImportBiensFormats>()), m_columns(std::make_unique<Ui::ImportBiensColumns>()),
      m_equi(std::make_unique<Ui::ImportBiensEqui>())
{
    setObjectName(QStringLiteral("ImportBiens_Frm"));
    auto addUiPage = [this](auto &ui) {
        auto *page = new rz::WizardPage(this);
        ui.setupUi(page);
        addPage(page);
    };
    addUiPage(*m_intro);
    addUiPage(*m_profil);
    addUiPage(*m_formats);
    addUiPage(*m_columns);
    addUiPage(*m_equi);
    addLogPage();
    logPage().setTitleText(QStringLiteral("Traitement"));
    logPage().logPanel().setFollow(rz::LogPanel::Follow::WhileFocused);
    m_askNewValue = [this](const QString &field, QString &value) {
        bool ok = false;
        const QString typed = QInputDialog::getText(this, QStringLiteral("Nouvelle valeur pour'%1'").arg(field),
                                                    QStringLiteral("Valeur:"), QLineEdit::Normal, value, &ok);
        if (ok)
            value = typed;
        return ok;
    };
    FormCreate();
}

TImportBiens_Frm::~TImportBiens_Frm() = default;

void TImportBiens_Frm::FormCreate()
{
    Ui::ImportBiensProfil &p = *m_profil;
    Ui::ImportBiensFormats &f = *m_formats;
    for (auto [a, b] : {std::pair{p.rbFieldSepTab, p.rbFieldSepOther}, std::pair{p.rbFrameNone, p.rbFrameChar},
                        std::pair{f.rbDecPoint, f.rbDecComma}, std::pair{f.rbDateSepNone, f.rbDateSepChar}}) {
        auto *group = new QButtonGroup(this);
        group->addButton(a);
        group->addButton(b);
        connect(group, &QButtonGroup::buttonToggled, this, [this] {
            UpdateOneCharEdits();
            RebuildDateSequences();
        });
    }
    connect(f.edDateSep, &QLineEdit::textChanged, this, [this] { RebuildDateSequences(); });
    connect(p.edProfilCode, &QComboBox::currentTextChanged, this, [this] {
        UpdateProfileButtons();
        LoadProfile();
    });
    connect(p.bSaveProfil, &QPushButton::clicked, this, [this] { SaveProfile(); });
    connect(p.bDeleteProfil, &QPushButton::clicked, this, [this] { DeleteProfile(); });
    connect(p.bBrowse, &QPushButton::clicked, this, [this] {
        const QString name = QFileDialog::getOpenFileName(this, QString(), m_profil->edFileName->text(),
                                                          QStringLiteral("Text (*.txt);;CSV (*.csv)"));
        if (!name.isEmpty())
            m_profil->edFileName->setText(name);
    });

    Ui::ImportBiensColumns &c = *m_columns;
    c.gridMatch->setColumnCount(2);
    c.gridMatch->setHorizontalHeaderLabels(
        {QStringLiteral("Champs de la table immobilisations"), QStringLiteral("Colonnes du fichier d'import")});
    c.gridMatch->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    c.gridMatch->verticalHeader()->hide();
    connect(c.bViewFile, &QPushButton::clicked, this, [this] { ViewImportFile(); });

    Ui::ImportBiensEqui &e = *m_equi;
    e.gridEqui->setColumnCount(2);
    e.gridEqui->setHorizontalHeaderLabels(
        {QStringLiteral("Valeur d'origine"), QStringLiteral("Valeur de remplacement")});
    e.gridEqui->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    e.gridEqui->verticalHeader()->hide();
    e.gridEqui->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(e.gridEqui, &QTableWidget::itemChanged, this, [this] { FbEquiModified = true; });
    connect(e.gridEqui, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QTableWidget *grid = m_equi->gridEqui;
        QMenu menu(this);
        menu.addAction(QStringLiteral("&Insérer une équivalence"), this, [this] {
            const QStringList pick = PickList();
            QString dest;
            for (const QString &entry : pick)
                if (entry != TImportBiens_DM::NouvelleValeur) {
                    dest = entry;
                    break;
                }
            addEquiRow(QString(), dest);
            FbEquiModified = true;
        });
        QAction *remove = menu.addAction(QStringLiteral("&Supprimer l'équivalence"), this, [this] {
            m_equi->gridEqui->removeRow(m_equi->gridEqui->currentRow());
            FbEquiModified = true;
        });
        remove->setEnabled(grid->currentRow() >= 0);
        QAction *clear = menu.addAction(QStringLiteral("Supprimer toutes les équivalences"), this, [this] {
            m_equi->gridEqui->setRowCount(0);
            FbEquiModified = true;
        });
        clear->setEnabled(grid->rowCount() > 0);
        QAction *load = menu.addAction(QStringLiteral("Charger les valeurs du fichier d'&import"), this,
                                       [this] { LoadEquiValues(); });
        load->setEnabled(FDataModule->JvmImportFile().has_value());
        bool other = false;
        for (int r = 0; r < grid->rowCount(); ++r)
            other = other || (grid->item(r, 0) && grid->item(r, 0)->text() == TImportBiens_DM::AutresValeurs);
        QAction *define =
            menu.addAction(QStringLiteral("Définir <Autres valeurs>"), this, [this] { DefineOtherValues(); });
        define->setEnabled(!other && m_equiRow >= 0);
        menu.exec(grid->viewport()->mapToGlobal(at));
    });
    connect(e.lbFields, &QListWidget::currentRowChanged, this, [this](int index) {
        CheckEquiSaved();
        const QList<int> rows = FDataModule->equivalenceRows();
        ShowEquivalences(index >= 0 && index < rows.size() ? rows.at(index) : -1);
    });
    connect(this, &QWizard::currentIdChanged, this, [this](int id) {
        if (id != PageEqui)
            CheckEquiSaved();
    });

    ReadProfileList();
    p.edProfilCode->setCurrentIndex(-1);
    p.edProfilCode->setEditText(QString());
    // The defaults: the profile of the empty code.
    const rz::ImportProfile defaults = rz::ImportProfile::read(m_store->ini(), QString());
    p.rbFieldSepTab->setChecked(defaults.fieldSep == u'\t');
    p.rbFrameNone->setChecked(true);
    f.rbDecPoint->setChecked(true);
    f.rbDateSepNone->setChecked(true);
    f.edLogTrue->setText(defaults.logTrue);
    c.cbOnlyInsert->setChecked(defaults.onlyInsert);
    UpdateOneCharEdits();
    RebuildDateSequences();
    UpdateProfileButtons();
    FillMatchGrid();
    if (TKVApplicationOptions *options = GetKVApplicationOptions())
        options->ApplyOptionsTo(this, true);
}

void TImportBiens_Frm::UpdateOneCharEdits()
{
    m_profil->edFieldSep->setEnabled(m_profil->rbFieldSepOther->isChecked());
    m_profil->edFrameSep->setEnabled(m_profil->rbFrameChar->isChecked());
    m_formats->edDateSep->setEnabled(m_formats->rbDateSepChar->isChecked());
}

void TImportBiens_Frm::RebuildDateSequences()
{
    QComboBox &combo = *m_formats->cbDateSeq;
    const int position = qMax(0, combo.currentIndex());
    const QChar separator = m_formats->rbDateSepChar->isChecked() ? firstChar(*m_formats->edDateSep) : QChar();
    const QSignalBlocker blocker(combo);
    combo.clear();
    combo.addItems(rz::dateSequences(separator));
    combo.setCurrentIndex(position);
}

void TImportBiens_Frm::UpdateProfileButtons()
{
    const bool coded = !m_profil->edProfilCode->currentText().trimmed().isEmpty();
    m_profil->bSaveProfil->setEnabled(coded);
    m_profil->bDeleteProfil->setEnabled(coded);
}

void TImportBiens_Frm::ReadProfileList()
{
    QComboBox &combo = *m_profil->edProfilCode;
    const QString text = combo.currentText();
    const QSignalBlocker blocker(combo);
    combo.clear();
    combo.addItems(m_store->codes());
    combo.setCurrentIndex(-1);
    combo.setEditText(text);
}

QChar TImportBiens_Frm::FieldSeparator() const
{
    return m_profil->rbFieldSepTab->isChecked() ? QChar(u'\t') : firstChar(*m_profil->edFieldSep);
}

QChar TImportBiens_Frm::QuoteCharacter() const
{
    return m_profil->rbFrameChar->isChecked() ? firstChar(*m_profil->edFrameSep) : QChar();
}

rz::ImportProfile TImportBiens_Frm::ProfileFromControls() const
{
    rz::ImportProfile profile;
    profile.name = m_profil->edProfilName->text();
    profile.fileName = m_profil->edFileName->text();
    profile.fieldSep = FieldSeparator();
    profile.frameSep = QuoteCharacter();
    profile.decSep = m_formats->rbDecComma->isChecked() ? u',' : u'.';
    profile.skipFirstLine = m_profil->cbSkipFirstLine->isChecked();
    profile.onlyInsert = m_columns->cbOnlyInsert->isChecked();
    profile.dateSep = m_formats->rbDateSepChar->isChecked() ? firstChar(*m_formats->edDateSep) : QChar();
    profile.dateSeq = m_formats->cbDateSeq->currentText();
    profile.logTrue = m_formats->edLogTrue->text();
    FDataModule->StoreMatches(profile);
    return profile;
}

void TImportBiens_Frm::LoadProfile()
{
    const QString code = m_store->find(m_profil->edProfilCode->currentText());
    if (code.isEmpty())
        return;
    const rz::ImportProfile profile = rz::ImportProfile::read(m_store->ini(), code);
    Ui::ImportBiensProfil &p = *m_profil;
    Ui::ImportBiensFormats &f = *m_formats;
    p.edProfilName->setText(profile.name);
    p.edFileName->setText(profile.fileName);
    (profile.fieldSep == u'\t' ? p.rbFieldSepTab : p.rbFieldSepOther)->setChecked(true);
    p.edFieldSep->setText(profile.fieldSep == u'\t' || profile.fieldSep.isNull() ? QString()
                                                                                 : QString(profile.fieldSep));
    (profile.frameSep.isNull() ? p.rbFrameNone : p.rbFrameChar)->setChecked(true);
    p.edFrameSep->setText(profile.frameSep.isNull() ? QString() : QString(profile.frameSep));
    p.cbSkipFirstLine->setChecked(profile.skipFirstLine);
    (profile.decSep == u',' ? f.rbDecComma : f.rbDecPoint)->setChecked(true);
    (profile.dateSep.isNull() ? f.rbDateSepNone : f.rbDateSepChar)->setChecked(true);
    f.edDateSep->setText(profile.dateSep.isNull() ? QString() : QString(profile.dateSep));
    f.edLogTrue->setText(profile.logTrue);
    m_columns->cbOnlyInsert->setChecked(profile.onlyInsert);
    FDataModule->ApplyProfile(profile);
    UpdateOneCharEdits();
    // The list is built with the profile's separator before its sequence is chosen by text.
    RebuildDateSequences();
    f.cbDateSeq->setCurrentIndex(f.cbDateSeq->findText(profile.dateSeq));
    FillMatchGrid();
}

void TImportBiens_Frm::SaveProfile()
{
    const QString typed = m_profil->edProfilCode->currentText().trimmed();
    if (typed.isEmpty())
        return;
    CheckEquiSaved();
    const QString found = m_store->find(typed);
    ProfileFromControls().write(m_store->ini(), found.isEmpty() ? typed : found);
    ReadProfileList();
}

void TImportBiens_Frm::DeleteProfile()
{
    const QString found = m_store->find(m_profil->edProfilCode->currentText());
    if (!found.isEmpty()) {
        m_store->ini().EraseSection(found);
        m_store->ini().Flush();
    }
    m_profil->edProfilCode->setEditText(QString());
    ReadProfileList();
    UpdateProfileButtons();
}

void TImportBiens_Frm::FillMatchGrid()
{
    m_columns->bViewFile->setEnabled(FDataModule->JvmImportFile().has_value());
    QTableWidget &grid = *m_columns->gridMatch;
    const QList<TImportBiens_DM::Match> &matches = FDataModule->jvmMatch();
    grid.setRowCount(int(matches.size()));
    for (int r = 0; r < matches.size(); ++r) {
        const TImportBiens_DM::Match &m = matches.at(r);
        auto *name = new QTableWidgetItem(m.FieldName);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (m.Required)
            name->setForeground(Qt::red);
        grid.setItem(r, 0, name);
        auto *combo = qobject_cast<QComboBox *>(grid.cellWidget(r, 1));
        if (!combo) {
            combo = new QComboBox(&grid);
            grid.setCellWidget(r, 1, combo);
            connect(combo, &QComboBox::currentIndexChanged, this, [this, r](int index) {
                if (index >= 0)
                    FDataModule->jvmMatch()[r].ImportFieldNum = index;
            });
        }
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
    if (to == PageColumns) {
        const QChar separator = FieldSeparator();
        if (separator.isNull()) {
            rz::showMessage(rz::MessageIcon::Error, QStringLiteral("Le séparateur de champs n'est pas défini"));
            return PageProfil;
        }
        if (m_profil->rbFrameChar->isChecked() && QuoteCharacter().isNull()) {
            rz::showMessage(rz::MessageIcon::Error,
                            QStringLiteral("Le caractère d'encadrement des chaines n'est pas défini"));
            return PageProfil;
        }
        const QString name = m_profil->edFileName->text().trimmed();
        const QChar quote = QuoteCharacter();
        const bool header = m_profil->cbSkipFirstLine->isChecked();
        if (!m_fileRead || name != m_readName || separator != m_readSep || quote != m_readQuote ||
            header != m_readHeader) {
            try {
                const rz::WaitCursor wait;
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
    if (m.MayAddRef())
        pick << TImportBiens_DM::NouvelleValeur;
    if (!m.Required)
        pick << TImportBiens_DM::Vide;
    for (const TImportBiens_DM::RefItem &item : m.RefList)
        pick << item.label;
    return pick;
}

void TImportBiens_Frm::addEquiRow(const QString &org, const QString &dest)
{
    QTableWidget &grid = *m_equi->gridEqui;
    const QSignalBlocker blocker(grid);
    const int r = grid.rowCount();
    grid.insertRow(r);
    grid.setItem(r, 0, new QTableWidgetItem(org));
    auto *combo = new QComboBox(&grid);
    const TImportBiens_DM::Match &m = FDataModule->jvmMatch().at(m_equiRow);
    // A column without references takes any text.
    combo->setEditable(m.RefTable.isEmpty());
    combo->addItems(PickList());
    combo->setCurrentText(dest);
    combo->setProperty("previous", dest);
    grid.setCellWidget(r, 1, combo);
    connect(combo, &QComboBox::currentTextChanged, this, [this, combo] {
        FbEquiModified = true;
        equiDestChosen(combo, combo->property("previous").toString());
    });
}

void TImportBiens_Frm::equiDestChosen(QComboBox *combo, const QString &previous)
{
    if (combo->currentText() != TImportBiens_DM::NouvelleValeur) {
        combo->setProperty("previous", combo->currentText());
        return;
    }
    TImportBiens_DM::Match &m = FDataModule->jvmMatch()[m_equiRow];
    QString value = previous;
    const bool given = m_askNewValue && m_askNewValue(m.FieldName, value);
    value = value.trimmed();
    const QSignalBlocker blocker(combo);
    if (!given || value.isEmpty() || value == TImportBiens_DM::Vide) {
        combo->setCurrentText(previous);
        return;
    }
    if (m.refIndex(value) < 0)
        m.RefList.append({value, -1});
    // Every pick list of the grid offers the new label.
    const QStringList pick = PickList();
    QTableWidget &grid = *m_equi->gridEqui;
    for (int r = 0; r < grid.rowCount(); ++r)
        if (auto *other = qobject_cast<QComboBox *>(grid.cellWidget(r, 1))) {
            const QSignalBlocker otherBlocker(other);
            const QString text = other == combo ? value : other->currentText();
            other->clear();
            other->addItems(pick);
            other->setCurrentText(text);
        }
    combo->setProperty("previous", value);
}

void TImportBiens_Frm::ShowEquivalences(int row)
{
    m_equiRow = row;
    QTableWidget &grid = *m_equi->gridEqui;
    grid.setRowCount(0);
    m_equi->lCurrentField->setText(row >= 0 ? FDataModule->jvmMatch().at(row).FieldName : QString());
    if (row >= 0) {
        const TImportBiens_DM::Match &m = FDataModule->jvmMatch().at(row);
        for (qsizetype i = 0; i < qMin(m.OrgValues.size(), m.DestValues.size()); ++i)
            addEquiRow(m.OrgValues.at(i), m.DestValues.at(i));
    }
    FbEquiModified = false;
}

void TImportBiens_Frm::CheckEquiSaved()
{
    if (!FbEquiModified || m_equiRow < 0)
        return;
    TImportBiens_DM::Match &m = FDataModule->jvmMatch()[m_equiRow];
    QTableWidget &grid = *m_equi->gridEqui;
    m.OrgValues.clear();
    m.DestValues.clear();
    for (int r = 0; r < grid.rowCount(); ++r) {
        m.OrgValues << (grid.item(r, 0) ? grid.item(r, 0)->text() : QString());
        auto *combo = qobject_cast<QComboBox *>(grid.cellWidget(r, 1));
        m.DestValues << (combo ? combo->currentText() : TImportBiens_DM::Vide);
    }
    FbEquiModified = false;
}

void TImportBiens_Frm::LoadEquiValues()
{
    const auto &file = FDataModule->JvmImportFile();
    if (!file || m_equiRow < 0)
        return;
    const TImportBiens_DM::Match &m = FDataModule->jvmMatch().at(m_equiRow);
    if (m.ImportFieldNum <= 0 || m.ImportFieldNum > file->columnCount())
        return;
    QSet<QString> present;
    QTableWidget &grid = *m_equi->gridEqui;
    for (int r = 0; r < grid.rowCount(); ++r)
        if (grid.item(r, 0))
            present.insert(grid.item(r, 0)->text());
    QStringList values;
    for (int r = 0; r < file->rowCount(); ++r) {
        const QString value = file->row(r).at(m.ImportFieldNum - 1);
        if (!present.contains(value) && !values.contains(value))
            values << value;
    }
    std::sort(values.begin(), values.end());
    for (const QString &value : values) {
        QString dest;
        if (!m.RefTable.isEmpty()) {
            const int known = m.refIndex(value);
            if (known >= 0)
                dest = m.RefList.at(known).label;
            else if (m.Required)
                dest = m.RefList.isEmpty() ? TImportBiens_DM::Vide : m.RefList.first().label;
            else
                dest = TImportBiens_DM::Vide;
        } else {
            dest = value;
        }
        addEquiRow(value, dest);
    }
    FbEquiModified = FbEquiModified || !values.isEmpty();
}

void TImportBiens_Frm::DefineOtherValues()
{
    if (m_equiRow < 0)
        return;
    const TImportBiens_DM::Match &m = FDataModule->jvmMatch().at(m_equiRow);
    QString dest = TImportBiens_DM::Vide;
    if (!m.RefTable.isEmpty() && m.Required && !m.RefList.isEmpty())
        dest = m.RefList.first().label;
    addEquiRow(TImportBiens_DM::AutresValeurs, dest);
    FbEquiModified = true;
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
    table.first();
    const TKVApplicationOptions *options = GetKVApplicationOptions();
    ShowTableViewer(&table, QStringLiteral("Contenu du fichier d'import"), options ? options->AppStorage() : nullptr);
}

void TImportBiens_Frm::process()
{
    if (m_profil->cbSaveProf->isChecked() && !m_profil->edProfilCode->currentText().trimmed().isEmpty())
        SaveProfile();
    CheckEquiSaved();
    QStringList trueTexts = m_formats->edLogTrue->text().split(u',');
    FDataModule->Import(run(), m_columns->cbOnlyInsert->isChecked(), m_formats->rbDecComma->isChecked() ? u',' : u'.',
                        trueTexts, m_formats->cbDateSeq->currentText());
}

void TImportBiens_Frm::JvWizardCancelButtonClick()
{
    // On the log page "Annuler" stops a run; with none, it closes.
    if (currentId() == logPageId() && processRunning()) {
        run().requestStop();
        return;
    }
    done(QDialog::Rejected);
}
