#pragma once

#include <QtWidgets/QDialog>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TZEPHReportsManager_DM;

namespace Ui {
class ZEPHFR4SaveAsFrm;
}

/// "Enregistrer sous" of the report designer: the name of the report to save.
/// The same name as the report's, whatever its case and surrounding blanks,
/// saves over it; a new name copies the current report of the repository under
/// it (a standard copy with "Etat standard", offered in the administration mode
/// only) and the save then lands in the copy. A name another object bears keeps
/// the dialog open and writes nothing.
class TZEPHFR4SaveAs_Frm : public QDialog
{
    Q_OBJECT

public:
    TZEPHFR4SaveAs_Frm(TZEPHReportsManager_DM &dm, const QString &initialName, int maxLength,
                       QWidget *parent = nullptr);
    ~TZEPHFR4SaveAs_Frm() override;

    /// The name the report takes once accepted.
    const QString &FinalName() const { return m_finalName; }
    /// True when OK made a copy.
    bool Copied() const { return m_copied; }

    QLineEdit *DescriptionEdit() const;
    QCheckBox *StandardBox() const;
    QPushButton *OkButton() const;

    void accept() override;

private:
    bool copyUnder(const QString &name);

    std::unique_ptr<Ui::ZEPHFR4SaveAsFrm> ui;
    TZEPHReportsManager_DM &m_dm;
    QString m_initialName;
    QString m_finalName;
    bool m_copied = false;
};
