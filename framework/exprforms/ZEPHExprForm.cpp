#include "framework/exprforms/ZEPHExprForm.h"

#include "framework/expressions/ZEPHEval.h"
#include "framework/exprforms/InsertedText.h"
#include "framework/exprforms/ZEPHFieldsForm.h"
#include "framework/exprforms/ZEPHFuncArgForm.h"
#include "framework/exprforms/ZEPHFuncForm.h"
#include "framework/exprforms/ZEPHVarForm.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/ExceptionGuard.h"

#include <QtGui/QFontDatabase>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

const QStringList &TZEPHExprForm::OperatorCaptions()
{
    static const QStringList captions = {
        QStringLiteral("+"),   QStringLiteral("-"),  QStringLiteral("*"),   QStringLiteral("/"),  QStringLiteral("="),
        QStringLiteral("<>"),  QStringLiteral(">"),  QStringLiteral("<"),   QStringLiteral(">="), QStringLiteral("<="),
        QStringLiteral("And"), QStringLiteral("Or"), QStringLiteral("Not"),
    };
    return captions;
}

TZEPHExprForm::TZEPHExprForm(QWidget *AOwner, TZEPHEval *evaluator, const rz::ExpressionLists &lists,
                             rz::PickerMemory &memory)
    : QDialog(AOwner), m_evaluator(evaluator), m_lists(lists), m_memory(memory), ExprMemo(new QPlainTextEdit(this)),
      m_fieldButton(new QPushButton(QStringLiteral("Champ &DB..."), this)),
      m_variableButton(new QPushButton(QStringLiteral("&Variable..."), this)),
      m_functionButton(new QPushButton(QStringLiteral("&Fonction..."), this)),
      m_checkButton(new QPushButton(QStringLiteral("Vérifier"), this))
{
    setObjectName(QStringLiteral("ZEPHExprForm"));
    setWindowTitle(QStringLiteral("Générateur d'expression"));

    ExprMemo->setObjectName(QStringLiteral("ExprMemo"));
    ExprMemo->setTabChangesFocus(true);
    ExprMemo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto *expressionGroup = new QGroupBox(QStringLiteral("Expression"), this);
    auto *expressionLayout = new QVBoxLayout(expressionGroup);
    expressionLayout->addWidget(ExprMemo);

    auto *insertGroup = new QGroupBox(QStringLiteral("Insérer"), this);
    auto *operators = new QGridLayout;
    operators->setSpacing(4);
    const QStringList &captions = OperatorCaptions();
    const int perRow = 7;
    for (int i = 0; i < captions.size(); ++i) {
        auto *button = new QPushButton(captions.at(i), insertGroup);
        button->setObjectName(QStringLiteral("btnOperator%1").arg(i + 1));
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumWidth(44);
        operators->addWidget(button, i / perRow, i % perRow);
        const QString inserted = captions.at(i) + u' ';
        connect(button, &QPushButton::clicked, this, [this, inserted] { InsertText(inserted); });
        m_operatorButtons << button;
    }
    auto *pickers = new QHBoxLayout;
    m_fieldButton->setObjectName(QStringLiteral("btnField"));
    m_variableButton->setObjectName(QStringLiteral("btnVariable"));
    m_functionButton->setObjectName(QStringLiteral("btnFunction"));
    for (QPushButton *button : {m_fieldButton, m_variableButton, m_functionButton}) {
        button->setAutoDefault(false);
        pickers->addWidget(button);
    }
    pickers->addStretch();
    auto *insertLayout = new QVBoxLayout(insertGroup);
    insertLayout->addLayout(operators);
    insertLayout->addLayout(pickers);

    m_checkButton->setObjectName(QStringLiteral("btnCheck"));
    m_checkButton->setAutoDefault(false);
    m_checkButton->setVisible(m_evaluator != nullptr);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_checkButton);
    bottom->addStretch();
    bottom->addWidget(rz::okCancelButtons(this));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(expressionGroup, 1);
    layout->addWidget(insertGroup);
    layout->addLayout(bottom);
    resize(560, 400);

    connect(m_fieldButton, &QPushButton::clicked, this, [this] { rz::runGuarded([&] { ChooseField(); }); });
    connect(m_variableButton, &QPushButton::clicked, this, [this] { rz::runGuarded([&] { ChooseVariable(); }); });
    connect(m_functionButton, &QPushButton::clicked, this, [this] { rz::runGuarded([&] { ChooseFunction(); }); });
    connect(m_checkButton, &QPushButton::clicked, this, [this] { rz::runGuarded([&] { CheckExpression(); }); });

    ExprMemo->setFocus();
}

TZEPHExprForm::~TZEPHExprForm() = default;

std::optional<QString> TZEPHExprForm::EditExpression(QWidget *AOwner, TZEPHEval *evaluator,
                                                     const rz::ExpressionLists &lists, rz::PickerMemory &memory,
                                                     const QString &text)
{
    TZEPHExprForm form(AOwner, evaluator, lists, memory);
    form.SetExpression(text);
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.Expression();
}

QString TZEPHExprForm::Expression() const
{
    return ExprMemo->toPlainText();
}

void TZEPHExprForm::SetExpression(const QString &text)
{
    ExprMemo->setPlainText(text);
    ExprMemo->moveCursor(QTextCursor::End);
}

void TZEPHExprForm::InsertText(const QString &text)
{
    ExprMemo->insertPlainText(text);
    ExprMemo->setFocus();
}

void TZEPHExprForm::ChooseField()
{
    const QString field = TZEPHFieldsForm::ChooseField(this, m_lists.dataSets, m_memory);
    if (!field.isEmpty())
        InsertText(rz::insertedName(field));
}

void TZEPHExprForm::ChooseVariable()
{
    const QString var = TZEPHVarForm::ChooseVariable(this, m_lists.vars, m_memory);
    if (!var.isEmpty())
        InsertText(rz::insertedName(var));
}

void TZEPHExprForm::ChooseFunction()
{
    const TZEPHFunctionsItem *function = TZEPHFuncForm::ChooseFunction(this, m_lists.funcs);
    if (!function)
        return;
    const QString signature = function->Description().section(u'/', 0, 0);
    if (!signature.contains(u'(')) {
        InsertText(rz::insertedName(function->FuncName()));
        return;
    }
    if (const std::optional<QString> call = TZEPHFuncArgForm::BuildCall(this, *function, m_lists, m_memory))
        InsertText(*call);
}

void TZEPHExprForm::CheckExpression()
{
    if (!m_evaluator)
        return;
    m_evaluator->CheckExprValid(Expression());
    rz::showMessage(rz::MessageIcon::Information, QStringLiteral("L'expression est valide!"));
}
