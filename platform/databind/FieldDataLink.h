#pragma once

#include "platform/data/DataSet.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>

namespace rz {


/// What an editor shares with its field: which dataset and field it shows,
/// when it must show the field again (scroll, refresh, a change of the field
/// made elsewhere, a change of state), whether it may be typed into, and the
/// one way to write (the dataset goes into edit first). The dataset never
/// knows the editor; the link listens to its notifications.
class FieldDataLink : public QObject
{
    Q_OBJECT

public:
    /// \a control is the owning editor (its Qt parent); \a reload shows the
    /// field's current value in it.
    FieldDataLink(QObject *control, std::function<void()> reload);
    ~FieldDataLink() override;

    /// Does NOT take ownership of \a dataSet.
    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const { return m_dataSet; }
    void setFieldName(const QString &name);
    const QString &fieldName() const { return m_fieldName; }
    /// The bound field of an open dataset, else null.
    Field *field() const;

    /// A value to show: the field's when bound and on a row, else null.
    QVariant value() const;
    bool isRequired() const;
    /// Nothing may be typed: no field, a closed or empty-handed dataset, a
    /// read-only dataset, a read-only or computed field.
    bool isReadOnly() const;

    /// Starts an edit when needed and runs \a assign on the field. A refusal
    /// (a silent abort of a before-edit hook, a bad value) goes to the
    /// application's handler, the editor shows the field again, and the
    /// answer is false.
    bool write(const std::function<void(Field &)> &assign);
    /// As write, but a refused value is returned as a French message and
    /// nothing is shown (the editor keeps the text to be corrected).
    bool tryWrite(const std::function<void(Field &)> &assign, QString *error);

    /// True while the editor is being filled from the field (its change
    /// signals are then not user input).
    bool isLoading() const { return m_loading; }
    /// Shows the field in the editor now.
    void reload();
    /// Set by an editor while it holds a text the field has not taken: the
    /// text then stays through notifications that leave the field's value as
    /// it was (another field typed, the state changing); a move, a reset or a
    /// new value replaces it.
    /// While it is held, a post of the dataset is refused with \a refusal (a
    /// French message): the last value the field took is not posted in place
    /// of what the editor shows.
    void setHoldingText(bool holding, const QString &refusal = QString())
    {
        m_holding = holding;
        m_refusal = refusal;
    }

signals:
    /// The editor must re-evaluate its read-only state and look.
    void attributesChanged();

private:
    void connectDataSet();
    void checkBeforePost();
    void onFieldChanged(int field);
    /// A reload that spares a held text when the value did not change.
    void refresh();

    QPointer<DataSet> m_dataSet;
    QString m_fieldName;
    std::function<void()> m_reload;
    QList<QMetaObject::Connection> m_connections;
    QPointer<DataSet> m_checkedDataSet; // where the post check is registered
    int m_postCheck = 0;
    QString m_refusal;
    QVariant m_shown; // the value last shown
    bool m_loading = false;
    bool m_writing = false;
    bool m_holding = false;
};

} // namespace rz
