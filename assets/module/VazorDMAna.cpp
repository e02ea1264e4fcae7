/*
 * Keeps the asset's analytic distribution buffer (FAnaModule) in step with the main record.
 * installAnalyticHooks attaches change handlers to the analytic fields of cldsMain, and an
 * after-insert handler to the distribution rows. A change of type, template or section reloads the
 * buffer through loadAnaBuffer and stamps DateModifAnalyt. A change of application date is copied
 * into every row's DateEffet. SaveAnaParam writes the buffer back and makes sure the asset itself
 * is saved with it. Each handler does nothing while FAnaModule is null.
 */
#include "assets/module/VazorDM.h"

#include "assets/module/AssetModuleOwner.h"
#include "assets/module/ModuleFields.h"

#include "shell/GlobalDM.h"

#include <QtCore/QScopedValueRollback>

// The analytic fields of the asset and its current distribution rows.

namespace col = rz::col;
using rz::DataSet;
using rz::DateTime;
using rz::Field;
using rz::fields::intOf;

namespace {

// Local copies of the analytic kinds, compared against the integer in Id_TypeAnalytique.
constexpr int AnaByTemplate = rz::AssetAnalytics::ByTemplate;
constexpr int AnaBySection = rz::AssetAnalytics::BySection;
constexpr int AnaOwnDistribution = rz::AssetAnalytics::OwnDistribution;

} // namespace

QString TVazor_DM::AnalyticRefusedMessage()
{
    return QStringLiteral("La comptabilité n'autorise pas (ou plus) l'analytique sur les immobilisations. Seules "
                          "la modification sur les immobilisations déja réparties analytiquement est autorisée!");
}

void TVazor_DM::installAnalyticHooks()
{
    // A field missing from cldsMain is skipped silently; a found field loses any handler it had
    // before.
    auto hook = [this](const QString &field, std::function<void(Field &)> handler) {
        if (Field *f = cldsMain.findField(field))
            f->onChange = std::move(handler);
    };
    hook(col::Id_TypeAnalytique, [this](Field &) { cldsMainId_TypeAnalytiqueChange(); });
    hook(col::Id_AnaModele, [this](Field &) { cldsMainId_AnaModeleChange(); });
    hook(col::Id_AnaSection, [this](Field &) { cldsMainId_AnaSectionChange(); });
    hook(col::DateAppAnalyt, [this](Field &) { cldsMainDateAppAnalytChange(); });
    cldsAnaParamRepart.afterInsert = [this](DataSet &) { cldsAnaParamRepartAfterInsert(); };
}

void TVazor_DM::loadAnaBuffer()
{
    rz::AssetAnalytics &analytics = *FAnaModule;
    // The type chooses the source of the buffer. Any other value, including 0 or an empty field,
    // leaves the buffer empty. Callers check FAnaModule before calling.
    switch (intOf(cldsMain.fieldByName(col::Id_TypeAnalytique))) {
    case AnaByTemplate:
        analytics.LoadFromTemplate(intOf(cldsMain.fieldByName(col::Id_AnaModele)));
        break;
    case AnaBySection:
        analytics.LoadFromSection(intOf(cldsMain.fieldByName(col::Id_AnaSection)));
        break;
    case AnaOwnDistribution:
        analytics.LoadFromCurrentRiza();
        break;
    default:
        analytics.EmptyDataSet();
        break;
    }
}

void TVazor_DM::cldsMainId_TypeAnalytiqueChange()
{
    if (!FAnaModule)
        return;
    Field &type = cldsMain.fieldByName(col::Id_TypeAnalytique);
    // Without the accounting's consent only an asset distributed already may
    // change its distribution.
    const QVariant previous = type.oldValue();
    // A null or zero old value counts as no earlier distribution.
    const bool hadType = previous.isValid() && previous.toLongLong() != 0;
    // The refusal applies only to going from no type to a type. Clearing the type is never
    // refused, and an asset that already had a type may switch. Example: old value 0, new value by
    // template, analytics not allowed: the field is cleared and the error is raised.
    if (!m_globalData.AnalytAllowed() && !hadType && intOf(type) != 0) {
        // The field is emptied before the error so the refused type does not stay in the record.
        type.clear();
        throw rz::fieldError(AnalyticRefusedMessage(), type);
    }
    // The module learns the new type before the reload, so the buffer loads under it.
    FAnaModule->SetCurrentAnaType(intOf(type));
    loadAnaBuffer();
    // The owner is told only when a card window exists.
    if (OwnedByCard() && m_owner->windowCreated())
        m_owner->analyticTypeChanged();
    cldsMain.fieldByName(col::DateModifAnalyt).setAsDateTime(DateTime::now());
}

void TVazor_DM::cldsMainId_AnaModeleChange()
{
    // A template matters only under the by-template type; otherwise the buffer and the
    // modification date are left alone.
    if (!FAnaModule || intOf(cldsMain.fieldByName(col::Id_TypeAnalytique)) != AnaByTemplate)
        return;
    loadAnaBuffer();
    cldsMain.fieldByName(col::DateModifAnalyt).setAsDateTime(DateTime::now());
}

void TVazor_DM::cldsMainId_AnaSectionChange()
{
    if (!FAnaModule || intOf(cldsMain.fieldByName(col::Id_TypeAnalytique)) != AnaBySection)
        return;
    loadAnaBuffer();
    cldsMain.fieldByName(col::DateModifAnalyt).setAsDateTime(DateTime::now());
}

void TVazor_DM::cldsMainDateAppAnalytChange()
{
    if (!FAnaModule || !cldsAnaParamRepart.isActive())
        return;
    const QVariant date = cldsMain.fieldByName(col::DateAppAnalyt).value();
    Field &effet = cldsAnaParamRepart.fieldByName(col::DateEffet);
    const rz::ControlsDisabler quiet(cldsAnaParamRepart, true);
    for (cldsAnaParamRepart.first(); !cldsAnaParamRepart.eof(); cldsAnaParamRepart.next()) {
        // Rows that already hold the date are not edited or posted.
        if (effet.value() == date)
            continue;
        cldsAnaParamRepart.edit();
        effet.setValue(date);
        cldsAnaParamRepart.post();
    }
}

void TVazor_DM::cldsAnaParamRepartAfterInsert()
{
    // A new row starts with Historique 0 and the asset's application date, the same date
    // cldsMainDateAppAnalytChange keeps in the rows.
    cldsAnaParamRepart.fieldByName(col::Historique).setAsInteger(0);
    cldsAnaParamRepart.fieldByName(col::DateEffet).setValue(cldsMain.fieldByName(col::DateAppAnalyt).value());
    cldsDetailAfterInsert(cldsAnaParamRepart, QStringLiteral("IM_AnaParamRepart"), nullptr);
}

void TVazor_DM::SaveAnaParam()
{
    // Returns early with no module, during a nested call, with an unchanged buffer, or with no
    // current asset.
    if (!FAnaModule || FbInSaveAnaParam || !FAnaModule->DataModified() || !cldsMain.isActive() || cldsMain.isEmpty())
        return;
    // The flag is restored on every exit, exceptions included.
    const QScopedValueRollback<bool> inSave(FbInSaveAnaParam, true);
    FAnaModule->SaveToRiza(intOf(cldsMain.fieldByName(col::Id_Bien)));
    // The save writes the rows only with the asset: an asset not being
    // edited is touched so that it is saved with them.
    const rz::DataSetState state = cldsMain.state();
    // A browsed asset is edited, stamped and posted. An asset in edit with no changes yet is
    // stamped so it counts as modified. An asset already modified is left to its own save.
    if (state == rz::DataSetState::Browse) {
        cldsMain.edit();
        cldsMain.fieldByName(col::DateModifAnalyt).setAsDateTime(DateTime::now());
        cldsMain.post();
    } else if (!cldsMain.isModified()) {
        cldsMain.fieldByName(col::DateModifAnalyt).setAsDateTime(DateTime::now());
    }
}
