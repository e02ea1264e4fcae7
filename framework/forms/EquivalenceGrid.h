#pragma once

#include <QtWidgets/QTableWidget>

#include <functional>

class QComboBox;

namespace rz {

/// The equivalences of one column in the transfer wizards: pairs "Valeur
/// d'origine" → "Valeur de remplacement", the replacement typed or chosen
/// from the column's pick list. Its context menu inserts a pair, deletes
/// one or all, loads the values met ("Charger les valeurs ...", given by
/// the wizard) and defines "<Autres valeurs>" (the replacement of every
/// value without pair). Each column is as wide as its longest value (the
/// pick list's entries included), the replacements taking the rest of the
/// width; a grid too narrow for them scrolls.
class EquivalenceGrid : public QTableWidget
{
    Q_OBJECT
public:
    static const QString AutresValeurs; ///< "<Autres valeurs>"

    /// What the wizard adds to the menu.
    struct Actions
    {
        QString loadText;                    ///< "Charger les valeurs ..."
        std::function<bool()> canLoad;       ///< the load entry is enabled
        std::function<void()> load;          ///< adds the pairs of the values met
        std::function<bool()> canDefine;     ///< a column is shown
        std::function<void()> defineOther;   ///< adds "<Autres valeurs>"
        std::function<QString()> insertDest; ///< the replacement of an inserted pair
    };

    explicit EquivalenceGrid(QWidget *parent = nullptr);

    void setActions(Actions actions) { m_actions = std::move(actions); }
    /// The replacements offered by the rows added afterwards: none gives a
    /// cell typed freely; otherwise a list, typed too when \a editable.
    void setPickList(const QStringList &pick, bool editable);
    const QStringList &pickList() const { return m_pick; }
    /// Every row's list refilled with \a pick, its text kept.
    void refillPickLists(const QStringList &pick);

    /// Replaces the rows; the grid is then unchanged.
    void setPairs(const QStringList &orgValues, const QStringList &destValues);
    void addPair(const QString &org, const QString &dest);
    QStringList orgValues() const;
    QStringList destValues() const;
    /// A pair has the value "<Autres valeurs>".
    bool hasOtherValues() const;

    /// A pair was typed, chosen, added or deleted since setPairs().
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

signals:
    /// A replacement chosen in the list of a row; \a previous: the one before.
    void destinationChosen(QComboBox *combo, const QString &previous);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showMenu(const QPoint &at);
    /// The width (pixels) a replacement's list needs to show \a text whole.
    int destWidth(const QString &text) const;
    /// The widest replacement of the rows grows to \a text's.
    void widenDest(const QString &text);
    /// The columns sized to their contents, the replacements filling the rest.
    void fitColumns();

    Actions m_actions;
    QStringList m_pick;
    bool m_editable = true;
    bool m_modified = false;
    int m_pickWidth = 0;    ///< pixels: the pick list's widest entry
    int m_destWidth = 0;    ///< pixels: the rows' widest replacement in a list
    bool m_filling = false; ///< setPairs() is adding rows: fitted once at its end
};

} // namespace rz
