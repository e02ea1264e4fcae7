/*
 * Duplicates an asset together with its family. openCloneTables builds two in-memory tables: a
 * header of options and one detail row per family member holding target code and label masks.
 * CheckCloningEnabled and CheckCloningConfirm decide whether a copy may start. InitCloneFrm fills
 * the tables from the database, and it must run before Clone. Clone calls IM_spDuplicateVazor once
 * per detail row inside one transaction, posts each new asset to accounting and returns their ids.
 * On any failure it refreshes the data and rethrows.
 */
#include "assets/module/VazorDM.h"

#include "assets/engine/AssetTexts.h"
#include "assets/module/ModuleFields.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/core/MessageBox.h"
#include "platform/dataprovider/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "shell/DuplicateProcedure.h"
#include "shell/GlobalDM.h"

// Asset duplication: the two in-memory tables of the dialog, its checks,
// and the copy of a family through IM_spDuplicateVazor.

using rz::DataSet;
using rz::FieldType;
using rz::fields::intOf;
namespace col = rz::col;

namespace {

// Field names of the two tables. The header names match the procedure parameters they feed in
// Clone.
const QString FirstNum = QStringLiteral("FirstNum");
const QString IncludeSrc = QStringLiteral("IncludeSrc");
const QString Count = QStringLiteral("Count");
const QString CodeCompletion = QStringLiteral("CodeCompletion");
const QString LibCompletion = QStringLiteral("LibCompletion");
const QString LgCompletion = QStringLiteral("LgCompletion");
const QString IdSrc = QStringLiteral("IdSrc");
const QString SrcCode = QStringLiteral("SrcCode");
const QString SrcIntitule = QStringLiteral("SrcIntitule");
const QString IdType_Riza = QStringLiteral("IdType_Riza");
const QString LibTypeRiza = QStringLiteral("LibTypeRiza");
const QString TargetCode = QStringLiteral("TargetCode");
const QString TargetIntitule = QStringLiteral("TargetIntitule");

// Widths of the code and label columns of IM_Biens, and of the number mark.
constexpr int CodeWidth = 20;
constexpr int IntituleWidth = 80;
const QString NumberMark = QStringLiteral("%N");
const QString LabelNumber = QStringLiteral(" N° %N");
// How much of the source's code and label a target mask keeps before its number.
constexpr int TargetCodeStem = 17;
// Worked example: a 20-character code keeps 17 characters plus "%N", giving 19 of 20. A label
// keeps 73 characters plus " N° %N", six characters, giving 79 of 80.
constexpr int TargetLabelStem = 73;

// Upper bound for LgCompletion in the header check. At 6, Clone's mask is 10^6.
constexpr int MaxLgCompletion = 6;

const QString MsgPendingChanges = QStringLiteral("L'immobilisation en cours doit être validée avant d'être dupliquée!");
const QString MsgClosedYear =
    QStringLiteral("L'immobilisation a été acquise lors d'un exercice maintenant clos. La duplication est impossible!");
const QString MsgNoNumber = QStringLiteral("Le code cible: '%s' ne contient pas la position du numéro!");
const QString MsgConfirmCaption = QStringLiteral("Duplication de l'immobilisation");
const QString MsgConfirm =
    QStringLiteral("%d copie(s) de l'immobilisation courante va(ont) être crée(s). Confirmez-vous votre demande?");
const QString MsgNothingCreated = QStringLiteral("Aucune nouvelle immobilisation n' a été créée!");
const QString MsgCodeClash = QStringLiteral(
    " Une(des) immobilisation(s) existe(nt) déja dans la fourchette couverte pas les code cibles.\n"
    "Pour remédier à ce problème, veuillez modifier: \n -soit le masque de code '%s'\n -soit le début de "
    "numérotation\n\n");

/// The first sentence of the failure of a member, by its place in the family.
QString memberFailure(int type)
{
    // A composite and a simple asset have their own wording; any other type is reported as a
    // component.
    if (type == rz::AssetTexts::CompositeAsset)
        return QStringLiteral("Le composé de code '%s' n'a pas pu être dupliqué.");
    if (type == rz::AssetTexts::SimpleAsset)
        return QStringLiteral("L'immobilisation de code '%s' n'a pas pu être dupliquée.");
    return QStringLiteral("Le composant de code '%s' n'a pas pu être dupliqué.");
}

/// Why a member could not be copied: a clash of its target codes (a database
/// error counts as one) or what else the procedure answered.
EVazor_DM cloneFailure(int type, const QString &code, const QString &mask, int status)
{
    // The %s and %d markers are filled from the argument list in order: the member's code first,
    // then the mask or the limit.
    const QString failure = memberFailure(type);
    switch (status) {
    case rz::DuplicateCodeTooLong:
        return EVazor_DM(failure +
                             QStringLiteral(" Le masque de code '%s' donne des codes de plus de %d caractères.\n\n") +
                             MsgNothingCreated,
                         {code, mask, CodeWidth}, status);
    case rz::DuplicateSourceMissing:
        return EVazor_DM(failure + QStringLiteral(" Elle n'existe plus.\n\n") + MsgNothingCreated, {code}, status);
    case rz::DuplicateBadCount:
        return EVazor_DM(failure + QStringLiteral(" Le nombre de clones doit être compris entre 1 et %d.\n\n") +
                             MsgNothingCreated,
                         {code, rz::DuplicateMaxCount}, status);
    default:
        // Reached for DuplicateCodeExists, which Clone also uses for database errors, and for any
        // status not listed above.
        return EVazor_DM(failure + MsgCodeClash + MsgNothingCreated, {code, mask}, status);
    }
}

/// Holds the controls of the duplication tables for a scope.
class ControlsHeld
{
public:
    // Both tables are disabled on construction and re-enabled in reverse order on destruction,
    // also when an exception leaves the scope. Copying is deleted so that each table is enabled
    // only once.
    ControlsHeld(DataSet &a, DataSet &b) : m_a(a), m_b(b)
    {
        m_a.disableControls();
        m_b.disableControls();
    }
    ~ControlsHeld()
    {
        m_b.enableControls();
        m_a.enableControls();
    }
    ControlsHeld(const ControlsHeld &) = delete;
    ControlsHeld &operator=(const ControlsHeld &) = delete;

private:
    DataSet &m_a;
    DataSet &m_b;
};

} // namespace

void TVazor_DM::openCloneTables()
{
    // Fields are added only before the first open; later calls keep the tables as built.
    if (JvMdDupHeader.isActive())
        return;
    JvMdDupHeader.addField(FirstNum, FieldType::Integer);
    JvMdDupHeader.addField(IncludeSrc, FieldType::Boolean);
    JvMdDupHeader.addField(Count, FieldType::Integer);
    JvMdDupHeader.addField(CodeCompletion, FieldType::Boolean);
    JvMdDupHeader.addField(LibCompletion, FieldType::Boolean);
    JvMdDupHeader.addField(LgCompletion, FieldType::Integer);
    // Checked on each post of the header: Count must lie within 1..DuplicateMaxCount and
    // LgCompletion within 0..MaxLgCompletion.
    JvMdDupHeader.addPostCheck([](DataSet &header) {
        // The spin edits hold these bounds; a value set otherwise is refused here.
        const int count = intOf(header.fieldByName(Count));
        if (count < 1 || count > rz::DuplicateMaxCount)
            throw EVazor_DM(QStringLiteral("Le nombre de clones doit être compris entre 1 et %d!"),
                            {rz::DuplicateMaxCount});
        const int length = intOf(header.fieldByName(LgCompletion));
        if (length < 0 || length > MaxLgCompletion)
            throw EVazor_DM(QStringLiteral("La longueur du numéro doit être comprise entre 0 et %d!"),
                            {MaxLgCompletion});
    });
    JvMdDupHeader.open();

    JvMdDupDetail.addField(IdSrc, FieldType::Integer);
    JvMdDupDetail.addField(SrcCode, FieldType::String, CodeWidth).setDisplayLabel(QStringLiteral("Code source"));
    JvMdDupDetail.addField(SrcIntitule, FieldType::String, IntituleWidth)
        .setDisplayLabel(QStringLiteral("Intitulé source"));
    JvMdDupDetail.addField(IdType_Riza, FieldType::Integer);
    JvMdDupDetail.addField(LibTypeRiza, FieldType::String, 20).setDisplayLabel(QStringLiteral("Type"));
    JvMdDupDetail.addField(TargetCode, FieldType::String, CodeWidth).setDisplayLabel(QStringLiteral("Code cible"));
    JvMdDupDetail.addField(TargetIntitule, FieldType::String, IntituleWidth)
        .setDisplayLabel(QStringLiteral("Intitulé cible"));
    // The source columns are read-only, so only the target masks can be edited.
    for (const QString &name : {IdSrc, SrcCode, SrcIntitule, IdType_Riza, LibTypeRiza})
        JvMdDupDetail.fieldByName(name).setReadOnly(true);
    JvMdDupDetail.addPostCheck([](DataSet &detail) {
        const QString mask = detail.fieldByName(TargetCode).asString();
        // Only the code mask must carry %N; the label mask is not checked.
        if (!mask.contains(NumberMark))
            throw EVazor_DM(MsgNoNumber, {mask});
    });
    JvMdDupDetail.open();
}

void TVazor_DM::CheckCloningEnabled()
{
    // Unsaved edits block the copy because the procedure copies what is stored.
    if (DataModified())
        throw EVazor_DM(MsgPendingChanges);
    if (!cldsMain.isActive() || cldsMain.isEmpty())
        throw EVazor_DM(QStringLiteral("Aucune immobilisation à dupliquer!"));
    const rz::Field &acquisition = cldsMain.fieldByName(col::DateAcquisition);
    TExeState state = esNotOpen;
    rz::DateTime begin, end, nextNotClosed;
    // A null acquisition date skips the check. Otherwise the copy is refused only when the year is
    // found and is closed.
    if (!acquisition.isNull() &&
        m_globalData.IsExerciceFound(acquisition.asDateTime(), state, begin, end, nextNotClosed) != 0 &&
        state == esClosed)
        throw EVazor_DM(MsgClosedYear);
}

void TVazor_DM::InitCloneFrm()
{
    openCloneTables();
    // The whole family is copied: from a component, its composite's.
    const int parent = intOf(cldsMain.fieldByName(col::Id_Parent));
    // Example: a component 57 with parent 12 gives root 12; an asset with no parent (0) is its own
    // root.
    const int root = parent > 0 ? parent : intOf(cldsMain.fieldByName(col::Id_Bien));

    const ControlsHeld held(JvMdDupHeader, JvMdDupDetail);
    JvMdDupDetail.emptyDataSet();
    // The composite's type comes before its components'.
    rz::Query members(
        m_globalData.SQLConnection(),
        QStringLiteral("SELECT IM_Biens.Code AS SrcCode, IM_Biens.Intitulé AS SrcIntitule, "
                       "IM_Biens.Id_TypeRiza, IM_Enums.Libellé AS TypeRiza, IM_Biens.Id_Bien AS IdSrc "
                       "FROM IM_Biens LEFT OUTER JOIN IM_Enums ON (IM_Enums.Id_Enum = IM_Biens.Id_TypeRiza) "
                       "WHERE (IM_Biens.Id_Bien = ? OR IM_Biens.Id_Parent = ?) "
                       "ORDER BY IM_Biens.Id_TypeRiza, IM_Biens.Code"));
    // Both placeholders take the root, selecting the root and its direct children.
    members.bindAll({root, root});
    members.exec();
    while (members.next()) {
        const QString code = members.text(0);
        const QString label = members.text(1);
        // Values follow the detail fields' order: IdSrc is column 4, the type id column 2, and its
        // label column 3. The target masks come from the stems above.
        JvMdDupDetail.appendLoadedRow({members.value(4), code, label, members.value(2), members.value(3),
                                       code.left(TargetCodeStem) + NumberMark,
                                       label.left(TargetLabelStem) + LabelNumber});
    }
    members.finish();
    JvMdDupDetail.first();

    JvMdDupHeader.emptyDataSet();
    // Defaults: FirstNum 0, source not included, one copy, code and label completion on, number
    // length 0.
    JvMdDupHeader.appendLoadedRow({0, false, 1, true, true, 0});
    JvMdDupHeader.first();
}

void TVazor_DM::CheckCloningConfirm()
{
    const int count = intOf(JvMdDupHeader.fieldByName(Count));
    // Any answer other than Yes, or closing the box, aborts the copy.
    if (rz::showMessage(rz::MessageIcon::Question, rz::Format(MsgConfirm, {count}),
                        rz::MessageButton::Yes | rz::MessageButton::No, rz::MessageButton::Yes,
                        MsgConfirmCaption) != rz::MessageButton::Yes)
        throw rz::Abort();
}

void TVazor_DM::postCopyToAccounting(int iID)
{
    // Does nothing unless KV is integrated. Otherwise the asset's distribution is purged, then
    // each posting bound is updated and checked.
    if (!m_globalData.KVIntegrated())
        return;
    PurgeAnaRepart(iID);
    for (const auto &[et, bound] : PostingBounds())
        CheckKVUpdateEcr(et, KVUpdateEcr(iID, et, bound));
}

QList<int> TVazor_DM::Clone()
{
    QList<int> created;
    try {
        const ControlsHeld held(JvMdDupHeader, JvMdDupDetail);
        const int length = intOf(JvMdDupHeader.fieldByName(LgCompletion));
        int mskCompletion = 1;
        // mskCompletion is 10 to the power of the length: 3 gives 1000, and 0 gives 1.
        for (int i = 0; i < length; ++i)
            mskCompletion *= 10;
        const int count = intOf(JvMdDupHeader.fieldByName(Count));
        const bool includeSrc = rz::fields::flagOf(JvMdDupHeader.fieldByName(IncludeSrc));
        // The number of new ids each member yields, read after every call from FirstIdBien onward.
        const int copies = rz::duplicateCopyCount(count, includeSrc);

        // All members share one transaction. commit is reached only when every member has been
        // copied and posted.
        rz::ApplyTransaction transaction(m_globalData);
        rz::StoredProc proc(m_globalData.SQLConnection(), QStringLiteral("IM_spDuplicateVazor"));
        proc.setParamValue(QStringLiteral("FirstNum"), intOf(JvMdDupHeader.fieldByName(FirstNum)));
        proc.setParamValue(QStringLiteral("IncludeSrc"), includeSrc ? 1 : 0);
        proc.setParamValue(QStringLiteral("Count"), count);
        proc.setParamValue(QStringLiteral("CodeCompletion"),
                           rz::fields::flagOf(JvMdDupHeader.fieldByName(CodeCompletion)) ? 1 : 0);
        proc.setParamValue(QStringLiteral("LibCompletion"),
                           rz::fields::flagOf(JvMdDupHeader.fieldByName(LibCompletion)) ? 1 : 0);
        proc.setParamValue(QStringLiteral("MskCompletion"), mskCompletion);
        // IdParent is null for the first row. From the second row on it is 0, or the new id of a
        // composite copied earlier.
        QVariant parent; // none for the first member
        for (JvMdDupDetail.first(); !JvMdDupDetail.eof(); JvMdDupDetail.next()) {
            const int type = intOf(JvMdDupDetail.fieldByName(IdType_Riza));
            const QString code = JvMdDupDetail.fieldByName(SrcCode).asString();
            const QString mask = JvMdDupDetail.fieldByName(TargetCode).asString();
            proc.setParamValue(QStringLiteral("IdSrc"), JvMdDupDetail.fieldByName(IdSrc).value());
            proc.setParamValue(QStringLiteral("IdParent"), parent);
            proc.setParamValue(QStringLiteral("Code"), mask);
            proc.setParamValue(QStringLiteral("Libelle"), JvMdDupDetail.fieldByName(TargetIntitule).asString());
            // Output parameters are reset before each call so a value from the previous member is
            // never read.
            proc.setParamValue(QStringLiteral("FirstIdBien"), 0);
            proc.setParamValue(QStringLiteral("Status"), 0);
            try {
                proc.execProc();
            } catch (const rz::DbError &) {
                // A database error is reported as a clash of target codes.
                throw cloneFailure(type, code, mask, rz::DuplicateCodeExists);
            }
            const int status = proc.paramValue(QStringLiteral("Status")).toInt();
            if (status != rz::DuplicateDone)
                throw cloneFailure(type, code, mask, status);
            const int first = proc.paramValue(QStringLiteral("FirstIdBien")).toInt();
            if (parent.isNull())
                parent = 0;
            // Example: a composite copied to new id 501 makes its components' copies take parent
            // 501.
            if (type == rz::AssetTexts::CompositeAsset)
                parent = first;
            // Only the new assets: with the source among the clones, it is
            // no copy and its entries are not posted here.
            for (int id = first; id < first + copies && first > 0; ++id) {
                postCopyToAccounting(id);
                created.append(id);
            }
        }
        transaction.commit();
    } catch (...) {
        // The refresh runs before the rethrow so the views drop partial results; the collected ids
        // are discarded.
        RefreshAll();
        throw;
    }
    RefreshAll();
    // Other lists are told to refresh only after a successful commit.
    broadcastListRefresh();
    return created;
}
