#pragma once

#include "framework/forms/KVMDIChildFrm.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QAction>
#include <QtWidgets/QLineEdit>

class QAbstractButton;

namespace rz {

class DataSet;
class ValidationToolWindow;

/// What leaving the code box of a record card does with its text.
enum class CodeBoxExit {
    Rename, ///< a new record not saved yet: the text becomes its code
    Stay,   ///< the record's own code, or the focus went to "OK" or "Annuler": nothing
    Search, ///< another code: the card moves to that record, or starts a new one with it
};

/// The decision of the code box: \a newRecord, the record is being inserted
/// or is an inserted one not saved yet; \a toValidation, the focus went to
/// "OK" or "Annuler"; \a text and \a code compared exactly.
CodeBoxExit codeBoxExit(bool newRecord, bool toValidation, const QString &text, const QString &code);

/// What a record card is made of beside its pages (the asset, template and
/// lease cards):
/// - the code box, a plain edit outside the bindings: left (or Enter), its
///   text renames a new record, moves to the record of that code (case
///   ignored), or starts a new record carrying it (codeBoxExit);
/// - previous and next in two orders: the arrows and Ctrl with the keypad
///   "+" or "-" in a box move through the navigation list after sorting it
///   on that box's order ("Code" beside the code, "Intitulé;Code" beside the
///   label) with SortClientDataSetKeepRecord;
/// - the validation tool window "Profil" (OK, Annuler, Aide), docked on any
///   of the four sides, its dock kept with the placement and the minimum
///   size following the docks;
/// - the caption and the code box filled on UM_RECORD_CHANGED.
/// The card's content is the central widget of its dock host; the window's
/// own shortcuts win over the keys of its editors.
class RecordCard : public TKVMDIChildForm
{
    Q_OBJECT
public:
    explicit RecordCard(QWidget *parent = nullptr);
    ~RecordCard() override;

    QLineEdit *CodeBox() const { return m_codeBox; }
    ValidationToolWindow *ValidToolWindow() const { return m_validToolWindow; }
    DataSet *NavigationList() const;

    /// The code box's exit handler (also what leaving the box runs).
    void CodeBoxExitHandler();
    /// Runs it when the code box has the focus: the commands that need the
    /// typed code settled first.
    void ExitCodeBoxIfFocused();
    /// Sorts the navigation list on \a order (";" list), keeping its record,
    /// then moves to the next (\a forward) or previous record when the
    /// matching command is available.
    void MoveInOrder(const QString &order, bool forward);

protected:
    /// \a content becomes the card's central widget (Qt child).
    void SetCardContent(QWidget *content);
    /// The code box (Qt child of the card; not owned otherwise).
    void SetUpCodeBox(QLineEdit *box);
    /// The navigation list and its previous and next commands (not owned).
    void SetUpNavigation(DataSet *browse, QAction *prior, QAction *next);
    /// Ctrl with the keypad "+" or "-" in \a box moves in \a order.
    void AddNavigationBox(QWidget *box, const QString &order);
    /// Arrows that run the previous and next commands, enabled with them;
    /// pressing one first sorts the list on \a order.
    void AddNavigationArrows(QAbstractButton *prior, QAbstractButton *next, const QString &order);
    /// The tool window "Profil" on the side \a area (until the placement
    /// says otherwise). Does NOT take ownership of the actions.
    ValidationToolWindow *CreateValidToolWindow(QAction *ok, QAction *cancel, QAction *help,
                                                Qt::DockWidgetArea area = Qt::BottomDockWidgetArea);
    /// The caption \a format ("... %s - %s") with \a code and \a label; the
    /// code box shows \a code.
    void ShowRecordCaption(const QString &format, const QString &code, const QString &label);
    /// The code box in the options' colour of required fields.
    void PaintCodeBoxRequired();
    /// Gives \a widget the focus without running the code box's exit handler
    /// (a check that shows the field it refused, in the middle of a save).
    void FocusWithoutCodeBoxExit(QWidget *widget);

    // What the code box asks of the card.
    /// Being inserted, or an inserted record with pending changes.
    virtual bool IsNewRecord() const = 0;
    virtual QString RecordCode() const = 0;
    /// The new record takes \a code (record edited).
    virtual void RenameRecord(const QString &code) = 0;
    /// Moves to the record of \a code, case ignored; false when none has it.
    virtual bool MoveToRecord(const QString &code) = 0;
    virtual bool CanInsertRecord() const = 0;
    /// Starts a new record carrying \a code.
    virtual void StartRecord(const QString &code) = 0;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QLineEdit> m_codeBox;
    QPointer<DataSet> m_browse;
    QPointer<QAction> m_prior;
    QPointer<QAction> m_next;
    ValidationToolWindow *m_validToolWindow = nullptr; // Qt child of the dock host
    QList<QPair<QPointer<QWidget>, QString>> m_orderBoxes;
    bool m_inCodeBoxExit = false;
};

} // namespace rz
