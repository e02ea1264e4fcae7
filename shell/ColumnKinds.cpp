#include "shell/ColumnKinds.h"

#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/SqlValues.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

namespace rz {

namespace {

/// The flag columns of the folder's tables and views.
const QSet<QString> &flagColumns()
{
    static const QSet<QString> flags = [] {
        const char *const names[] = {"ATransferer",
                                     "Annulation",
                                     "Annulée",
                                     "AppCompteAchat",
                                     "AppCompteAmortissement",
                                     "AppCompteDotation",
                                     "AppCompteProvision",
                                     "AppCompteRiza",
                                     "AppDotationComp",
                                     "AppDuréeVieComptable",
                                     "AppDuréeVieFiscale",
                                     "AppDérogatoire",
                                     "AppGénérerAchat",
                                     "AppGénérerCession",
                                     "AppGénérerDotation",
                                     "AppGénérerProvision",
                                     "AppGénérerRéévaluation",
                                     "AppId_AnaModele",
                                     "AppId_AnaSection",
                                     "AppId_Nature",
                                     "AppId_Plafond",
                                     "AppId_Regroupement_1",
                                     "AppId_Regroupement_2",
                                     "AppId_Regroupement_3",
                                     "AppId_RègleCalculComptable",
                                     "AppId_RègleCalculFiscale",
                                     "AppId_TypeAnalytique",
                                     "AppId_TypeAnnée",
                                     "AppNote",
                                     "AppSoumisTaxeProf",
                                     "CalculRetrospectif",
                                     "Clos",
                                     "CreateSubMenu",
                                     "CréditBail",
                                     "DemProfilSurCréat",
                                     "DotationComp",
                                     "Dérogatoire",
                                     "DérogatoireInterdit",
                                     "EclRetrospectif",
                                     "ExerciceClos",
                                     "ExerciceProratisé",
                                     "Fait",
                                     "FeuillesStylesApplicables",
                                     "GénérerAchat",
                                     "GénérerCession",
                                     "GénérerDotation",
                                     "GénérerProvision",
                                     "GénérerRéévaluation",
                                     "Historique",
                                     "Integrated",
                                     "NewPage",
                                     "ReadOnly",
                                     "Rupture",
                                     "SaisieDCForcée",
                                     "SaisieDFForcée",
                                     "SaisieEnTTC",
                                     "SoumisTaxeProf",
                                     "VisibleInMenu"};
        QSet<QString> set;
        for (const char *name : names)
            set.insert(NameDictionary::key(QString::fromUtf8(name)));
        return set;
    }();
    return flags;
}

} // namespace

bool isFlagColumn(const QString &name)
{
    return flagColumns().contains(NameDictionary::key(name));
}

ColumnKindInfo columnKindOf(const QString &name, QStringView declaredType)
{
    ColumnKindInfo info;
    info.name = name;
    if (isFlagColumn(name)) {
        info.kind = ColumnKind::Flag;
        return info;
    }
    const QString lower = declaredType.toString().trimmed().toLower();
    switch (columnTypeOfDeclaredType(declaredType)) {
    case ColumnType::Integer:
        info.kind = ColumnKind::Integer;
        break;
    case ColumnType::Float:
    case ColumnType::Currency:
        info.kind = ColumnKind::Amount;
        break;
    case ColumnType::DateTime:
        info.kind = lower.startsWith(QStringLiteral("date")) ? ColumnKind::Date : ColumnKind::DateTime;
        break;
    case ColumnType::Text: {
        if (isMemoDeclaredType(declaredType)) {
            info.kind = ColumnKind::Memo;
            break;
        }
        info.kind = ColumnKind::Text;
        static const QRegularExpression length(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
        const QRegularExpressionMatch match = length.match(lower);
        if (match.hasMatch())
            info.length = match.captured(1).toInt();
        break;
    }
    case ColumnType::Blob:
        info.kind = ColumnKind::Other;
        break;
    }
    return info;
}

QList<ColumnKindInfo> columnKinds(Connection &connection, const QString &table)
{
    QList<ColumnKindInfo> kinds;
    const NameDictionary &names = connection.names();
    for (const ColumnDeclaration &column : connection.dialect().columnDeclarations(connection, table)) {
        const QString type = column.type.trimmed().isEmpty() ? names.declaredType(column.name) : column.type;
        kinds << columnKindOf(column.name, type);
    }
    return kinds;
}

} // namespace rz
