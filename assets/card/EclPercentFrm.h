#pragma once

#include <QtCore/QPoint>
#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class TEclPercentFrm;
}

namespace rz {

/// The percentage typed for a component row: the trimmed text read as a
/// number with either decimal separator, kept to four decimals; 0 when it
/// does not read as one.
double splitPercentOf(const QString &text);

/// Whether the percentage edit holding \a text takes the typed character
/// \a typed: a digit, or the decimal separator of the settings in force when
/// the text has none yet. Anything else, backspace included, is ignored.
bool splitPercentKeyAccepted(const QString &text, QChar typed);

} // namespace rz

/// "Fractionner le composé": the share of the composite that the current
/// component row takes, typed as a percentage ("Fractionner à:", at most five
/// characters, "% du composé"). "Appliquer" is the default button.
class TEclPercentFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TEclPercentFrm(QWidget *parent = nullptr);
    ~TEclPercentFrm() override;

    /// The percentage typed (rz::splitPercentOf).
    double Percent() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TEclPercentFrm> m_ui;
};

/// Shows the percentage dialog with its top left corner at \a point (screen
/// pixels); true with the typed \a percent when the user applies it.
bool EclPercentQuery(const QPoint &point, double &percent, QWidget *parent = nullptr);
