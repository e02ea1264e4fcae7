#include "shell/HelpListSql.h"

#include "platform/db/Dialect.h"
#include "shell/FolderPreferences.h"

#include <QtCore/QStringList>

namespace rz {

QString groupedHelpListSql(const FolderPreferences &preferences, const QString &table, const QString &typeField)
{
    QStringList taken{QStringLiteral("Code"), QStringLiteral("Intitulé"), QStringLiteral("Type"),
                      QStringLiteral("ValeurHT")};
    QString columns;
    QString joins;
    for (int i = 1; i <= FolderPreferences::GroupingCount; ++i) {
        if (!preferences.IsRgVisible(i))
            continue;
        QString caption = FolderPreferences::CleanRgLabel(preferences.RgForms[size_t(i - 1)], u' ');
        if (caption.isEmpty() || taken.contains(caption, Qt::CaseInsensitive))
            caption = QStringLiteral("Regroupement%1").arg(i);
        taken << caption;
        columns += QStringLiteral(" Reg%1.Libellé AS %2,").arg(i).arg(Dialect::quoteAlias(caption));
        joins += QStringLiteral(" IM_Regroupements Reg%1 ON %2.Id_Regroupement_%1 = Reg%1.Id_Regroupement "
                                "LEFT OUTER JOIN")
                     .arg(i)
                     .arg(table);
    }
    return QStringLiteral("SELECT Code, Intitulé, IM_Enums.Libellé AS Type,%1 ValeurHT FROM %2 LEFT OUTER JOIN%3 "
                          "IM_Enums ON %2.%4 = IM_Enums.Id_Enum")
        .arg(columns, table, joins, typeField);
}

} // namespace rz
