#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <memory>
#include <optional>

namespace rz {

/// What the about box tells: the program, and the connection when there is one.
struct AboutFacts
{
    QString appVersion;     ///< "6.2.0.0"
    QString appDescription; ///< may be empty
    bool connected = false;
    QString serverName;
    QString baseName; ///< empty on the server alone
    QString deviseCode;
    int nbDecDossier = 2;
    QString userName;
    std::optional<int> connectToBaseCount; ///< none: the server cannot tell
    std::optional<int> connectToRizaCount;
};

} // namespace rz

namespace Ui {
class About_Frm;
}

/// The about box: borderless, centred on the main window, closed by OK. It
/// shows lbTitle, lbVersion (VersionLine) and lbConnection (ConnectionLines).
class TAbout_Frm : public QDialog
{
    Q_OBJECT
public:
    explicit TAbout_Frm(const rz::AboutFacts &facts, QWidget *parent = nullptr);
    ~TAbout_Frm() override;

    /// "Version 6.2.0.0 - Divavuzoduduviz".
    static QString VersionLine(const rz::AboutFacts &facts);
    /// The lines about the connection: empty ones without a connection.
    static QStringList ConnectionLines(const rz::AboutFacts &facts);

    /// Runs the box modally over \a parent.
    static void Execute(const rz::AboutFacts &facts, QWidget *parent);

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::About_Frm> m_ui;
};
