#pragma once

#include "framework/forms/KVMDIChildFrm.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QAction>
#include <QtWidgets/QLineEdit>

#include <functional>

class QAbstractButton;
class QTabWidget;

namespace rz {

class DataSet;
class DBLineEdit;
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

/// The help lists of a record card, which "Liste d'aide" opens. The lists
/// sit above the cards' frame: a card hands them as these calls
/// (rz::cardHelpLists makes them from its lists).
struct CardHelpLists
{
    /// Opens the list of the card's records on \a code.
    std::function<void(const QString &code)> records;
    /// The account editor with the focus that the account list serves, or
    /// null; empty: the card has no account list.
    std::function<DBLineEdit *()> focusedAccountEditor;
    /// Opens the account list on \a edit; the account chosen goes into its
    /// field.
    std::function<void(DBLineEdit &edit)> chooseAccount;
};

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
/// - the caption and the code box filled on UM_RECORD_CHANGED;
/// - "Liste d'aide" (aListeAideExecute): the account list on an account
///   editor with the focus, elsewhere the list of the card's records on the
///   code typed, the lists handed by the card (SetUpHelpLists);
/// - UM_SHOW_FORM: the record asked for, then the command asked for on it
///   (UMShowForm).
/// The card's content is the central widget of its dock host; the window's
/// own shortcuts win over the keys of its editors. Its pages scroll rather
/// than push "Profil" out of a small window: the card's minimum size is the
/// content's (SetContentMinimumSize) and the docks', whatever the pages hold.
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
    /// "Liste d'aide": on an account editor with the focus
    /// (FocusedAccountEditor), the account list, whose account is written
    /// into the editor's field; elsewhere the list of the card's records,
    /// on the code typed in the code box.
    void aListeAideExecute();
    /// The account editor with the focus that the account list serves, or
    /// null (always null without an account list).
    DBLineEdit *FocusedAccountEditor() const;

    // The commands UM_SHOW_FORM runs on the record it shows, and the update
    // of the commands' states that follows; a card without one does nothing.
    virtual void aAjouterExecute() {}
    virtual void aSupprimerExecute() {}
    virtual void aDupliquerExecute() {}
    virtual void UpdateCommands() {}

    /// "Recoder ...": a code being typed in the code box is settled first,
    /// then the recoding dialog (TRecodingRiza_Frm) captioned "Recoder [code]
    /// [name]"; on OK the new code goes into the code box and the record's
    /// Code (edited, saved with the next save). False when cancelled.
    bool RecodeRecord();

protected:
    /// The help lists "Liste d'aide" opens.
    void SetUpHelpLists(CardHelpLists lists) { m_helpLists = std::move(lists); }

    /// UM_SHOW_FORM: the card moves to the record \a WParam (SelectRecord),
    /// then runs on it the command \a LParam asks for: 1 a new record
    /// (aAjouterExecute), 2 its deletion (aSupprimerExecute), 3 its
    /// duplication (aDupliquerExecute), any other nothing; the commands'
    /// states follow (UpdateCommands). What they raise reaches the sender.
    void UMShowForm(qint32 WParam, qint32 LParam) override;
    /// Moves the card to the record \a id, or raises when it cannot; nothing
    /// by default.
    virtual void SelectRecord(qint32 /*id*/) {}

    /// \a content becomes the card's central widget (Qt child).
    void SetCardContent(QWidget *content);
    /// The content of each page of \a pages moves into a scroll area filling
    /// the page: a page taller or wider than the window scrolls. The pages
    /// and their controls keep their names and their places in the tabs.
    void ScrollTabPages(QTabWidget *pages);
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
    /// (a check that shows the field it refused, in the middle of a save),
    /// scrolling its page to it.
    void FocusWithoutCodeBoxExit(QWidget *widget);

    /// The record the card shows (not owned): what the code box reads and
    /// writes by default, and what the caption shows.
    void SetUpRecord(DataSet *record);
    DataSet *Record() const;
    /// The record is there to show: an open dataset on a row, or one being inserted.
    bool HasRecord() const;
    /// The caption \a format with the record's "Code" and "Intitulé" (empty
    /// without a record).
    void ShowRecordCaption(const QString &format);

    // What the code box asks of the card; by default, of its record.
    /// Being inserted, or an inserted record with pending changes.
    virtual bool IsNewRecord() const;
    /// The record's "Code", empty without a record.
    virtual QString RecordCode() const;
    /// The new record takes \a code (record edited).
    virtual void RenameRecord(const QString &code);
    /// Moves the navigation list to the record of \a code, case ignored;
    /// false when none has it.
    virtual bool MoveToRecord(const QString &code);
    /// The record's dataset is open and modifiable.
    virtual bool CanInsertRecord() const;
    /// Starts a new record carrying \a code.
    virtual void StartRecord(const QString &code) = 0;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QLineEdit> m_codeBox;
    QPointer<DataSet> m_record;
    QPointer<DataSet> m_browse;
    QPointer<QAction> m_prior;
    QPointer<QAction> m_next;
    ValidationToolWindow *m_validToolWindow = nullptr; // Qt child of the dock host
    QList<QPair<QPointer<QWidget>, QString>> m_orderBoxes;
    CardHelpLists m_helpLists;
    bool m_inCodeBoxExit = false;
};

} // namespace rz
