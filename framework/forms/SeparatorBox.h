#pragma once

#include <QtCore/QChar>
#include <QtWidgets/QWidget>

#include <memory>

namespace Ui {
class SeparatorBox;
}

namespace rz {

/// The field separator ("Tabulation", or "Autre:" and one character) and
/// the quote framing texts ("Aucun", or "Caractère:" and one character) of
/// a delimited file; each one-character edit enabled by its radio.
class SeparatorBox : public QWidget
{
    Q_OBJECT
public:
    explicit SeparatorBox(QWidget *parent = nullptr);
    ~SeparatorBox() override;

    /// Tab, the character typed, or null when "Autre:" has none.
    QChar fieldSeparator() const;
    /// The character typed under "Caractère:", null for "Aucun" or none typed.
    QChar quoteCharacter() const;
    /// "Caractère:" is chosen (with or without a character).
    bool quoteChosen() const;
    /// Tab selects "Tabulation", any other character "Autre:" with it.
    void setFieldSeparator(QChar separator);
    /// Null selects "Aucun".
    void setQuoteCharacter(QChar quote);

signals:
    void changed();

private:
    void updateEdits();
    std::unique_ptr<Ui::SeparatorBox> m_ui;
};

} // namespace rz
