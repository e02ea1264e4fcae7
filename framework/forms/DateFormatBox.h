#pragma once

#include <QtCore/QChar>
#include <QtWidgets/QWidget>

#include <memory>

namespace Ui {
class DateFormatBox;
}

namespace rz {

/// How dates are written in a delimited file: the separator ("Aucun", or
/// "Caractère:" and one character, enabled by its radio) and the sequence
/// chosen among the six orders built with that separator (dateSequences).
class DateFormatBox : public QWidget
{
    Q_OBJECT
    /// The caption before the sequence list.
    Q_PROPERTY(QString sequenceLabel READ sequenceLabel WRITE setSequenceLabel)
public:
    explicit DateFormatBox(QWidget *parent = nullptr);
    ~DateFormatBox() override;

    QString sequenceLabel() const;
    void setSequenceLabel(const QString &text);

    /// Null for "Aucun" or none typed.
    QChar dateSeparator() const;
    /// The sequence chosen: the mask of the dates, separators included.
    QString sequence() const;
    /// The separator, then the list rebuilt with it, then \a sequence chosen
    /// by its text (the list must hold it first, or day and month swap).
    void setFormat(QChar separator, const QString &sequence);

private:
    void rebuildSequences();
    std::unique_ptr<Ui::DateFormatBox> m_ui;
};

} // namespace rz
