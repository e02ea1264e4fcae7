#pragma once

#include <QtWidgets/QWidget>

#include <memory>

namespace rz {
class DataSet;
class DBLineEdit;
} // namespace rz
namespace Ui {
class NatureAccountsPage;
}

namespace rz {

/// The tab of one asset nature on the page "Comptes": its thirteen account
/// numbers, each edited in place in the nature's row.
class NatureAccountsPage : public QWidget
{
    Q_OBJECT
public:
    /// Does NOT take ownership of \a accounts.
    explicit NatureAccountsPage(DataSet &accounts, QWidget *parent = nullptr);
    ~NatureAccountsPage() override;

    /// The edits, in the order of the columns (TParamsGenEcr_DM::AccountFields).
    const QList<DBLineEdit *> &AccountEdits() const { return m_edits; }

private:
    std::unique_ptr<Ui::NatureAccountsPage> m_ui;
    QList<DBLineEdit *> m_edits;
};

} // namespace rz
