#pragma once

#include <QtWidgets/QGroupBox>

#include <memory>

class QAction;
class QPushButton;
namespace rz {
class DataSet;
class DBGrid;
} // namespace rz
namespace Ui {
class PackagePanel;
}

namespace rz {

/// A list of a package in "Gestion des états" (the objects to export, or
/// those read from a package file) with the button that writes or reads the
/// file.
class PackagePanel : public QGroupBox
{
    Q_OBJECT

public:
    /// \a title: the list's caption; \a fileAction: the command of its button.
    PackagePanel(const QString &objectName, const QString &title, rz::DataSet &list, QAction *fileAction,
                 QWidget *parent = nullptr);
    ~PackagePanel() override;

    rz::DBGrid *grid() const;
    QPushButton *fileButton() const;

private:
    std::unique_ptr<Ui::PackagePanel> ui;
};

} // namespace rz
