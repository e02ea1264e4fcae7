#include "accounting/references/SocieteFrm.h"

#include "accounting/references/SocieteDM.h"
#include "framework/forms/ZEPHDBActions.h"
#include "platform/data/DataSet.h"
#include "platform/databind/DBGrid.h"
#include "ui_SocieteFrm.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QPushButton>

namespace rz {

CompanyForm::CompanyForm(RecordEditModule *module, const QStringList &fields, QWidget *parent)
    : RecordEditForm(module, parent), m_ui(std::make_unique<Ui::SocieteFrm>())
{
    setWindowTitle(QStringLiteral("Société"));
    m_ui->setupUi(dataBox());
    // One record: no list of rows, no command to add or delete one.
    grid()->hide();
    grid()->setFocusPolicy(Qt::NoFocus);
    removeAction(appendAction());
    removeAction(deleteAction());
    newButton()->hide();
    deleteButton()->hide();

    DataSet *ds = &module->cldsMain();
    const QList<DBLineEdit *> edits{m_ui->edTypeSociete, m_ui->edRaisonSociale, m_ui->edSiren,      m_ui->edSiret,
                                    m_ui->edNaf,         m_ui->edNif,           m_ui->edCapital,    m_ui->edAdresse1,
                                    m_ui->edAdresse2,    m_ui->edAdresse3,      m_ui->edCodePostal, m_ui->edVille,
                                    m_ui->edPays,        m_ui->edTelephone,     m_ui->edTelecopie,  m_ui->edTelex};
    for (int i = 0; i < edits.size() && i < fields.size(); ++i) {
        edits[i]->setDataSet(ds);
        edits[i]->setDataField(fields[i]);
    }
    setFirstEdit(m_ui->edTypeSociete);

    editAction()->setText(QStringLiteral("Modifier la société"));
    m_editButton = commandButton(editAction(), QStringLiteral("Modifier la société"), QStringLiteral("bbModifier"));
    // At rest "Modifier la société" ... "Fermer"; while editing "OK" beside
    // "Annuler", which stands where "Fermer" was.
    QGridLayout *buttons = buttonsLayout();
    buttons->addWidget(m_editButton, 0, 0);
    buttons->removeWidget(okButton());
    buttons->removeWidget(cancelButton());
    buttons->addWidget(okButton(), 0, 2, Qt::AlignRight);
    buttons->addWidget(cancelButton(), 0, 3);
    aButtVisibleUpdate();
}

CompanyForm::~CompanyForm() = default;

void CompanyForm::showEvent(QShowEvent *event)
{
    RecordEditForm::showEvent(event);
    // The window's commands (Ctrl+M...) are heard from its first edit.
    if (!focusWidget())
        m_ui->edTypeSociete->setFocus();
}

void CompanyForm::aButtVisibleUpdate()
{
    const DataSetState state = module().cldsMain().state();
    const bool editing = state == DataSetState::Edit || state == DataSetState::Insert;
    newButton()->hide();
    deleteButton()->hide();
    if (m_editButton)
        m_editButton->setVisible(!editing);
    closeButton()->setVisible(!editing);
    okButton()->setVisible(editing);
    cancelButton()->setVisible(editing);
}

} // namespace rz

namespace {

QStringList companyColumns()
{
    QStringList columns;
    for (const char *name : {"TypeSociété", "RaisonSociale", "SIREN", "SIRET", "NAF", "NIF", "Capital", "Adresse1",
                             "Adresse2", "Adresse3", "CodePostal", "Ville", "Pays", "Téléphone", "Télécopie", "Telex"})
        columns << QString::fromUtf8(name);
    return columns;
}

QStringList accountingCompanyColumns()
{
    QStringList columns;
    for (const char *name :
         {"SOCIETE_TYPE", "SOCIETE_NOM", "SOCIETE_SIREN", "SOCIETE_SIREN2", "SOCIETE_APE", "SOCIETE_NIF",
          "SOCIETE_CAPITAL", "SOCIETE_RUE1", "SOCIETE_RUE2", "SOCIETE_RUE3", "SOCIETE_CODEPOSTAL", "SOCIETE_VILLE",
          "SOCIETE_PAYS", "SOCIETE_TEL", "SOCIETE_FAX", "SOCIETE_TELEX"})
        columns << QString::fromUtf8(name);
    return columns;
}

} // namespace

TSociete_Frm::TSociete_Frm(TGlobalDataModule &globals, QWidget *parent)
    : rz::CompanyForm(new TSociete_DM(globals), companyColumns(), parent)
{
    ui().lbIntegre->hide();
    // The first edit of an empty table creates the company.
    auto *edit = static_cast<TZEPHDataSetEdit *>(editAction());
    edit->onExecute = [this, edit](rz::DataSet &) {
        if (QWidget *first = edit->FocusToControl())
            first->setFocus();
        Societe_DM().EditSociete();
    };
}

TSociete_DM &TSociete_Frm::Societe_DM() const
{
    return static_cast<TSociete_DM &>(module());
}

TSocieteKV_Frm::TSocieteKV_Frm(TGlobalDataModule &globals, QWidget *parent)
    : rz::CompanyForm(new TSocieteKV_DM(globals), accountingCompanyColumns(), parent)
{
}

TSocieteKV_DM &TSocieteKV_Frm::SocieteKV_DM() const
{
    return static_cast<TSocieteKV_DM &>(module());
}
