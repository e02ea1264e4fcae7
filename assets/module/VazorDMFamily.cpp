/*
 * Tracks an asset's place in its family on the main dataset. It tells composite from component by
 * the type column, lists a composite's components by matching Id_Parent, and walks between members
 * while skipping the composite and the components detached since the last save. Attaching and
 * detaching keep two pending id lists: FiComponentLinkedAdded and FiComponentLinkedRemoved. The
 * removed list also feeds the component-picker query. Detaching a component that was already
 * saved, or re-attaching one detached since the save, propagates the family at once through
 * UpdateComponents.
 */
#include "assets/engine/AssetTexts.h"
#include "assets/module/DetailControlsHeld.h"
#include "assets/module/ModuleFields.h"
#include "assets/module/VazorDM.h"
#include "platform/core/Format.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "shell/GlobalDM.h"

// The members of a family: what the current asset is in it, the move from
// member to member, and the components attached and detached since the last
// save. The links themselves are written by the save.

namespace {

using rz::DataSet;
using rz::Field;
using namespace rz::fields;
namespace col = rz::col;

int typeOf(const DataSet &main)
{
    return intOf(main.fieldByName(col::Id_TypeRiza));
}

} // namespace

bool TVazor_DM::IsComposite() const
{
    return cldsMain.isActive() && !cldsMain.isEmpty() && typeOf(cldsMain) == rz::AssetTexts::CompositeAsset;
}

bool TVazor_DM::IsComponent() const
{
    return cldsMain.isActive() && !cldsMain.isEmpty() && rz::AssetTexts::isComponent(typeOf(cldsMain));
}

// Returns an empty list unless the current row is a composite; otherwise it scans every row for an
// Id_Parent equal to the composite's Id_Bien.
QList<int> TVazor_DM::ComponentIds() const
{
    QList<int> ids;
    if (!IsComposite())
        return ids;
    const Field &id = cldsMain.fieldByName(col::Id_Bien);
    const Field &parent = cldsMain.fieldByName(col::Id_Parent);
    const int composite = intOf(id);
    for (int row = 0; row < cldsMain.recordCount(); ++row)
        if (intAt(cldsMain, row, parent) == composite)
            ids.append(intAt(cldsMain, row, id));
    return ids;
}

bool TVazor_DM::CanNavigateOnComponent() const
{
    // Any type above SimpleAsset may walk, the composite included, so the walk can start from the
    // composite.
    return cldsMain.isActive() && !cldsMain.isEmpty() && typeOf(cldsMain) > rz::AssetTexts::SimpleAsset;
}

// The result is the locate outcome, but SynchroFrmCode runs even when nothing was found. CheckEcrs
// runs on the row being left, and again on the found row when it is a composite.
bool TVazor_DM::PosMainOn(int iID)
{
    CheckEcrs(false);
    const bool found = cldsMain.locate(col::Id_Bien, iID);
    SynchroFrmCode();
    if (found && IsComposite())
        CheckEcrs(false);
    return found;
}

// The composite and the components pending detachment are passed over by moveOnComponent.
bool TVazor_DM::skippedInWalk() const
{
    return typeOf(cldsMain) == rz::AssetTexts::CompositeAsset ||
           FiComponentLinkedRemoved.contains(intOf(cldsMain.fieldByName(col::Id_Bien)));
}

void TVazor_DM::PosOnNextComponent()
{
    moveOnComponent(true);
}

void TVazor_DM::PosOnPrevComponent()
{
    moveOnComponent(false);
}

// The walk steps once and steps again past one skipped row. At an end it wraps to the first or
// last row and skips that row when needed. Example: with rows [composite, A, B], moving forward
// from B hits eof, wraps to the composite, then steps on to A.
void TVazor_DM::moveOnComponent(bool forward)
{
    if (!CanNavigateOnComponent())
        return;
    CheckEcrs(false);
    {
        // The guard covers only the moves, so SynchroFrmCode runs after it is released.
        const rz::DetailControlsHeld held(*this);
        const auto step = [this, forward] { forward ? cldsMain.next() : cldsMain.prior(); };
        const auto atEnd = [this, forward] { return forward ? cldsMain.eof() : cldsMain.bof(); };
        step();
        if (!atEnd() && skippedInWalk())
            step();
        if (atEnd()) {
            forward ? cldsMain.first() : cldsMain.last();
            if (skippedInWalk())
                step();
        }
    }
    SynchroFrmCode();
}

// With two detached ids the condition reads "(Id_TypeRiza = :Id_TypeRiza OR Id_Bien IN (:Detache0,
// :Detache1))". This lets detached components be picked again. The parameter names and order must
// match GetComponentListParams.
QString TVazor_DM::GetComponentListSQLText() const
{
    QString detached;
    for (int i = 0; i < FiComponentLinkedRemoved.size(); ++i)
        detached += (i ? QStringLiteral(", :Detache") : QStringLiteral(":Detache")) + QString::number(i);
    const QString type = detached.isEmpty()
                             ? QStringLiteral("Id_TypeRiza = :Id_TypeRiza")
                             : QStringLiteral("(Id_TypeRiza = :Id_TypeRiza OR Id_Bien IN (%1))").arg(detached);
    return QStringLiteral("SELECT Code,Intitulé, DateAcquisition FROM IM_Biens WHERE ") + type +
           QStringLiteral(" AND Id_Nature = :Id_Nature AND DateAcquisition > :DateAcquisition");
}

QVariantMap TVazor_DM::GetComponentListParams() const
{
    // Only simple assets of the current nature acquired after the current acquisition date are
    // offered, besides the detached ones.
    QVariantMap values{
        {col::Id_TypeRiza, rz::AssetTexts::SimpleAsset},
        {col::Id_Nature, intOf(cldsMain.fieldByName(col::Id_Nature))},
        {col::DateAcquisition, QVariant::fromValue(dateOf(cldsMain.fieldByName(col::DateAcquisition)))},
    };
    for (int i = 0; i < FiComponentLinkedRemoved.size(); ++i)
        values.insert(QStringLiteral("Detache") + QString::number(i), FiComponentLinkedRemoved.at(i));
    return values;
}

// Nothing happens unless the current row is a composite, or when the code matches no asset. A code
// already in cldsComponent is refused with a message.
void TVazor_DM::LinkComponent(const QString &sCode)
{
    if (!IsComposite())
        return;
    if (cldsComponent.lookup(col::Code, {sCode}, col::Code).isValid()) {
        TGlobalDataModule::ShowInfoMessage(rz::Format(QStringLiteral("Le composant '%s' est déja attaché!"), {sCode}));
        return;
    }
    rz::Query asset(m_globalData.SQLConnection(), QStringLiteral("SELECT * FROM IMV_Biens WHERE Code = ?"));
    asset.bindAll({sCode});
    asset.exec();
    if (!asset.next())
        return;
    const int id = int(asset.integer(asset.columnIndex(col::Id_Bien)));
    {
        // The bookmark brings the cursor back to the row shown before the append; an empty list
        // has none to restore.
        const rz::Bookmark kept = cldsComponent.isEmpty() ? rz::Bookmark() : cldsComponent.bookmark();
        cldsComponent.append();
        // Only data fields are copied, by matching column name. Id_Bien is left to the new row,
        // while Id_BienComponent takes the attached asset's id.
        for (int i = 0; i < cldsComponent.fieldCount(); ++i) {
            Field *field = &cldsComponent.field(i);
            if (field->kind() != rz::FieldKind::Data ||
                field->fieldName().compare(col::Id_Bien, Qt::CaseInsensitive) == 0)
                continue;
            if (field->fieldName().compare(col::Id_BienComponent, Qt::CaseInsensitive) == 0) {
                field->setValue(id);
                continue;
            }
            if (const int column = asset.columnIndex(field->fieldName()); column >= 0)
                field->setValue(asset.value(column));
        }
        cldsComponent.fieldByName(col::Id_TypeRiza).setValue(rz::AssetTexts::AttachedComponent);
        cldsComponent.post();
        if (kept.isValid() && cldsComponent.bookmarkValid(kept))
            cldsComponent.gotoBookmark(kept);
    }
    asset.finish();
    // Re-attaching a component detached since the last save cancels the detachment and needs a
    // propagation; any other attach is only queued.
    if (FiComponentLinkedRemoved.removeOne(id))
        FbUpdateComponentsNeeded = true;
    else
        FiComponentLinkedAdded.append(id);
    cldsComponent.recalculateFields();
    componentsChanged();
}

void TVazor_DM::UnLinkComponent()
{
    if (!cldsComponent.isActive() || cldsComponent.isEmpty())
        return;
    const int id = intOf(cldsComponent.fieldByName(col::Id_BienComponent));
    // A component attached since the last save simply leaves the added list; an already-linked one
    // is queued as removed and needs a propagation.
    if (!FiComponentLinkedAdded.removeOne(id)) {
        FiComponentLinkedRemoved.append(id);
        FbUpdateComponentsNeeded = true;
    }
    cldsComponent.deleteRecord();
    cldsComponent.recalculateFields();
    componentsChanged();
}

void TVazor_DM::componentsChanged()
{
    // A change of the family is shared over it at once; a component attached
    // since the last save is shared by the save that links it.
    if (!FbUpdateComponentsNeeded)
        return;
    UpdateComponents(false);
    FbAgregatePlans = true;
}

// While FbEclComponentsSaving is set, every field stays writable so the propagation can write.
// Otherwise components lock nature and derogatory, and split components also lock their dates and
// retrospective flag. Columns missing from the dataset are skipped.
void TVazor_DM::SetComponentFieldsReadOnly()
{
    const int type = intOf(cldsMain.fieldByName(col::Id_TypeRiza));
    const bool component = !FbEclComponentsSaving && rz::AssetTexts::isComponent(type);
    const bool split = !FbEclComponentsSaving && type == rz::AssetTexts::SplitComponent;
    for (const QString &column : {col::Derogatoire, col::Id_Nature})
        if (Field *f = cldsMain.findField(column))
            f->setReadOnly(component);
    for (const QString &column : {col::DateAcquisition, col::DateMiseEnService, col::CalculRetrospectif})
        if (Field *f = cldsMain.findField(column))
            f->setReadOnly(split);
}
