#pragma once

#include <QtCore/QString>

#include <memory>

class TVazor_DM;

namespace rz {

class AssetAnalytics;

/// Who owns an asset module, which decides what it does for its owner.
enum class AssetOwnerKind {
    Card,        ///< the asset card: every interactive branch
    RulesEditor, ///< the calculation-rules editor: option notifications only
    Reports,     ///< the report data: plans at a date
    Import,      ///< the import of assets: gets the analytic module in an integrated folder
    Batch,       ///< the bulk recomputation and the intermediate depreciation: no owner
};

/// The confirmations of the application options that a save, a delete and
/// a cancel of the asset ask.
enum class AssetConfirmation { Insert, Update, Delete, CancelInsert, CancelUpdate };

/// What the asset module tells the window or module that owns it, in place of
/// window messages. Every answer has a default that suits a batch owner: no
/// window, nothing to refresh, no template, no analytic module.
class AssetModuleOwner
{
public:
    virtual ~AssetModuleOwner() = default;

    virtual AssetOwnerKind ownerKind() const = 0;
    /// The owner's window exists (a card or an editor being created or
    /// destroyed receives nothing).
    virtual bool windowCreated() const { return true; }

    /// The record changed: refresh the caption and the display. \a analytic:
    /// the module has an analytic module.
    virtual void recordChanged(bool analytic) { (void)analytic; }
    /// The application options or a field's state changed: apply the options
    /// again (colours of the read-only controls).
    virtual void optionsChanged() {}
    /// A field failed a check: show the page \a page and focus the control
    /// \a control (the card's names).
    virtual void focusControl(const QString &page, const QString &control)
    {
        (void)page;
        (void)control;
    }
    /// The template question on a new asset: true when the user chose a
    /// template, the module's template list being positioned on it.
    virtual bool askTemplate() { return false; }
    /// The confirmation \a what of the application options (asked only when
    /// the options want it); false stops the operation silently.
    virtual bool confirmed(AssetConfirmation what)
    {
        (void)what;
        return true;
    }
    /// The asset's analytic type changed: the card lays out its analytic page again.
    virtual void analyticTypeChanged() {}
    /// The analytic module of \a module, created for the card and the
    /// import in an integrated folder; nullptr: none.
    virtual std::unique_ptr<AssetAnalytics> createAnaModule(TVazor_DM &module)
    {
        (void)module;
        return nullptr;
    }
};

} // namespace rz
