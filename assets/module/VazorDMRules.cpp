#include "assets/module/VazorDM.h"

// The calculation rules as the asset module reads them: the rows of
// cldsRgCalc, and the folder's rates the formulas ask for.

int TVazor_DM::RuleMinimumLife(int IdRule) const
{
    if (IdRule == 0 || !cldsRgCalc.isActive())
        return 0;
    const rz::Field &id = cldsRgCalc.fieldByName(QStringLiteral("Id_RègleCalcul"));
    const rz::Field &minimum = cldsRgCalc.fieldByName(QStringLiteral("DuréeMinimale"));
    for (int row = 0; row < cldsRgCalc.recordCount(); ++row)
        if (cldsRgCalc.valueAt(row, id.index()).toLongLong() == IdRule)
            return int(cldsRgCalc.valueAt(row, minimum.index()).toLongLong());
    return 0;
}

double TVazor_DM::GetCoeffDeg(double Duree, rz::DateTime Date)
{
    return m_formulas->GetCoeffDeg(int(Duree), Date);
}
