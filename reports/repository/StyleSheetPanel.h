#pragma once

#include <QtCore/QByteArray>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QListWidget;
class QListWidgetItem;

namespace rz::report {
struct Style;
}

namespace Ui {
class StyleSheetPanel;
}

namespace rz {

/// The styles of one style sheet, as stored, with a sample of the selected one:
/// the style-sheet panel of "Gestion des états" and the styles of the report
/// designer. Its commands change the sheet and tell it through Changed.
class StyleSheetPanel : public QWidget
{
    Q_OBJECT

public:
    explicit StyleSheetPanel(QWidget *parent = nullptr);
    ~StyleSheetPanel() override;

    /// Shows the styles of the stored sheet, keeping the selected one when it is
    /// still there; a sheet that does not read shows no style.
    void SetSheet(const QByteArray &stored);
    const QByteArray &Sheet() const { return m_styles; }
    bool HasCurrentStyle() const;
    QListWidget *List() const;

    /// The sample under the list rather than beside it (a narrow panel).
    void SetVertical(bool on);
    /// Whether the styles may be changed here (a new name typed in place included).
    void SetEditable(bool on);

    /// Adds a style and asks its name at once, in place.
    void AddStyle();
    void DeleteStyle();
    void StyleColor();
    void StyleFont();
    /// "Bordures...": the frame of the selected style.
    void StyleFrame();
    /// Renames a style of the sheet; raises EZEPHReportsManager on an empty name
    /// or one another style bears.
    bool RenameStyle(const QString &oldName, const QString &newName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    /// The sheet was changed by a command (Sheet() holds the new one).
    void Changed();
    /// Another style was selected.
    void CurrentChanged();

private:
    /// Changes the selected style (\a change false: left as it was).
    void editCurrentStyle(const std::function<bool(rz::report::Style &)> &change);
    void drawSample();
    void styleRenamed(QListWidgetItem *item);

    std::unique_ptr<Ui::StyleSheetPanel> ui;
    QByteArray m_styles; // the styles shown, as stored
    bool m_editable = true;
};

} // namespace rz
