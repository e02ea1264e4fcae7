#include "framework/exprforms/ZEPHFuncArgForm.h"

#include "framework/expressions/ZEPHEval.h"
#include "framework/exprforms/InsertedText.h"
#include "framework/exprforms/ZEPHExprForm.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/ExceptionGuard.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

TZEPHFuncArgForm::TZEPHFuncArgForm(QWidget *AOwner, const TZEPHFunctionsItem &function,
                                   const rz::ExpressionLists &lists, rz::PickerMemory &memory)
    : QDialog(AOwner), m_function(function), m_lists(lists), m_memory(memory), m_signature(new QLabel(this)),
      m_description(new QLabel(this))
{
    setObjectName(QStringLiteral("ZEPHFuncArgForm"));
    setWindowTitle(QStringLiteral("Arguments de la fonction"));

    const QString description = m_function.Description();
    const qsizetype slash = description.indexOf(u'/');
    const QString signature = slash < 0 ? description : description.left(slash);
    m_signature->setObjectName(QStringLiteral("lblSignature"));
    m_signature->setTextFormat(Qt::PlainText);
    m_signature->setText(signature);
    QFont bold = m_signature->font();
    bold.setBold(true);
    m_signature->setFont(bold);
    m_description->setObjectName(QStringLiteral("lblDescription"));
    m_description->setTextFormat(Qt::PlainText);
    m_description->setWordWrap(true);
    m_description->setText(slash < 0 ? QString() : description.mid(slash + 1));

    auto *help = new QGroupBox(this);
    auto *helpLayout = new QVBoxLayout(help);
    helpLayout->addWidget(m_signature);
    helpLayout->addWidget(m_description);

    auto *grid = new QGridLayout;
    for (int i = 0; i < ArgumentCount; ++i) {
        Row &row = m_rows[size_t(i)];
        const QString number = QString::number(i + 1);
        row.label = new QLabel(QStringLiteral("Argument &") + number, this);
        row.edit = new QLineEdit(this);
        row.edit->setObjectName(QStringLiteral("edArg") + number);
        row.label->setBuddy(row.edit);
        row.button = new QToolButton(this);
        row.button->setObjectName(QStringLiteral("btnArg") + number);
        row.button->setText(QStringLiteral("..."));
        row.button->setToolTip(QStringLiteral("Insérer une expression"));
        grid->addWidget(row.label, i, 0);
        grid->addWidget(row.edit, i, 1);
        grid->addWidget(row.button, i, 2);
        connect(row.button, &QToolButton::clicked, this, [this, i] { rz::runGuarded([&] { EditArgument(i); }); });
    }
    grid->setColumnStretch(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(help);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addWidget(rz::okCancelButtons(this));
    resize(480, sizeHint().height());

    EnableRows(signature);
    m_rows[0].edit->setFocus();
}

TZEPHFuncArgForm::~TZEPHFuncArgForm() = default;

std::optional<QString> TZEPHFuncArgForm::BuildCall(QWidget *AOwner, const TZEPHFunctionsItem &function,
                                                   const rz::ExpressionLists &lists, rz::PickerMemory &memory)
{
    TZEPHFuncArgForm form(AOwner, function, lists, memory);
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.CallText();
}

QString TZEPHFuncArgForm::CallText() const
{
    QStringList arguments;
    for (const Row &row : m_rows)
        arguments << (row.edit->isEnabled() ? row.edit->text() : QString());
    return rz::callText(m_function.FuncName(), arguments);
}

void TZEPHFuncArgForm::EnableRows(const QString &signature)
{
    const qsizetype commas = signature.count(u',');
    for (int i = 1; i < ArgumentCount; ++i) {
        const bool enabled = commas >= i;
        m_rows[size_t(i)].label->setEnabled(enabled);
        m_rows[size_t(i)].edit->setEnabled(enabled);
        m_rows[size_t(i)].button->setEnabled(enabled);
    }
}

void TZEPHFuncArgForm::EditArgument(int index)
{
    QLineEdit *edit = m_rows[size_t(index)].edit;
    // The builder starts from what the row holds, so that nothing typed there is lost.
    if (const std::optional<QString> text =
            TZEPHExprForm::EditExpression(this, nullptr, m_lists, m_memory, edit->text()))
        edit->setText(*text);
}
