#include "framework/forms/ZEPHTableViewerFrm.h"

#include "framework/forms/KVAppOptions.h"
#include "framework/forms/ZEPHFormsUtils.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/databind/DBGrid.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/WindowPlacement.h"

#include <QtGui/QFont>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace {

/// The titles' look: underlined green for a field named for display, struck
/// out for one shown under its bare field name.
class TitleStyleModel : public rz::DataSetModel
{
public:
    using rz::DataSetModel::DataSetModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && (role == Qt::FontRole || role == Qt::ForegroundRole)) {
            if (const rz::Field *f = fieldAt(section)) {
                const bool named = f->displayLabel() != f->fieldName();
                if (role == Qt::ForegroundRole)
                    return named ? QVariant(QColor(Qt::darkGreen)) : QVariant();
                QFont font = QApplication::font();
                font.setUnderline(named);
                font.setStrikeOut(!named);
                return font;
            }
        }
        return rz::DataSetModel::headerData(section, orientation, role);
    }
};

} // namespace

TZEPHTableViewer_Frm::TZEPHTableViewer_Frm(QWidget *AOwner, rz::DataSet *DataSource)
    : QDialog(AOwner, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint | Qt::WindowTitleHint),
      dbgMain(new rz::DBGrid(this)),
      bbClose(new QPushButton(QStringLiteral("Fermer"), this))
{
    setObjectName(QStringLiteral("ZEPHTableViewer_Frm"));
    setWindowTitle(QStringLiteral("Contenu de la table"));
    setMinimumSize(400, 300);

    dbgMain->setObjectName(QStringLiteral("dbgMain"));
    dbgMain->setDataSetModel(new TitleStyleModel(DataSource));
    dbgMain->setReadOnly(true); // titles are clickable, sorting is left to the owner

    bbClose->setObjectName(QStringLiteral("bbClose"));
    connect(bbClose, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dbgMain);
    layout->addLayout(buttons);
}

TZEPHTableViewer_Frm::~TZEPHTableViewer_Frm() = default;

void TZEPHTableViewer_Frm::RestorePlacement()
{
    if (m_storage) {
        const rz::WindowPlacement placement = rz::WindowPlacement::read(*m_storage, PlacementPath());
        if (placement.isValid())
            placement.applyTo(this);
    }
    FitFormToDesktop(this, false);
    if (TKVApplicationOptions *options = GetKVApplicationOptions())
        options->ApplyOptionsTo(this, true);
}

void TZEPHTableViewer_Frm::SavePlacement() const
{
    if (m_storage)
        rz::WindowPlacement::of(this).write(*m_storage, PlacementPath());
}

void ShowTableViewer(rz::DataSet *DataSource, const QString &Caption, rz::SettingsStore *Storage)
{
    auto viewer = std::make_unique<TZEPHTableViewer_Frm>(QApplication::activeWindow(), DataSource);
    if (!Caption.isEmpty())
        viewer->setWindowTitle(Caption);
    viewer->SetStorage(Storage);
    viewer->RestorePlacement();
    viewer->exec();
    viewer->SavePlacement();
}
