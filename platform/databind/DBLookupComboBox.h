#pragma once

#include "platform/databind/BoundControl.h"

#include <QtCore/QPointer>
#include <QtWidgets/QComboBox>

namespace rz {

/// Chooses a field's value among the rows of a lookup dataset: each item shows
/// the row's list fields joined by a separator ("Code - Libellé"), the field
/// receives the row's key. An empty item (when shown) makes the field null.
/// A read-only field's list does not open and ignores keys and the wheel.
class DBLookupComboBox : public QComboBox, public BoundControl
{
    Q_OBJECT

public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);

    /// Does NOT take ownership of \a listSource. \a listFields is a ";" list.
    void setLookup(DataSet *listSource, const QString &keyField, const QString &listFields);
    DataSet *listSource() const { return m_listSource; }
    void setDisplaySeparator(const QString &separator);
    void setEmptyItemShown(bool shown);
    /// The text of the empty item ("" by default).
    void setEmptyText(const QString &text);
    /// The key of the chosen item (null for none or the empty item).
    QVariant keyValue() const;

    bool hasBoundField() const override;
    void setEmptyItemColor(const QColor &color) override;

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void rebuildList();
    void load();
    void onActivated(int index);

    QPointer<DataSet> m_listSource;
    QString m_keyField;
    QString m_listFields;
    QString m_separator = QStringLiteral(" - ");
    QString m_emptyText;
    QColor m_emptyColor;
    QList<QMetaObject::Connection> m_listConnections;
    bool m_emptyShown = true;
};

} // namespace rz
