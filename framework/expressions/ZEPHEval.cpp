/*
 * Implements the named lists of functions, variables and data sources, and the evaluator that ties
 * them to a parser. The function and variable lists own their items, index them by uppercase name,
 * and give each item a back pointer so that a rename goes through the list and keeps the index in
 * step. TZEPHEval owns a parser and installs three callbacks on it. Names are resolved at compile
 * time in ParserCheckItem, and values are read or functions called at run time in ParserGetValue
 * and ParserFunction. System and built-in items are registered lazily, before user items, on the
 * first compile, check or edit; data sources are dropped when the object their lifetime rests on
 * is destroyed.
 */
#include "framework/expressions/ZEPHEval.h"

#include "framework/expressions/BuiltinFunction.h"
#include "framework/expressions/DataSetSource.h"
#include "framework/expressions/ExpressionBuilder.h"
#include "framework/expressions/SystemVariable.h"
#include "platform/core/FrenchCollation.h"
#include "platform/data/DataSet.h"

#include <algorithm>

using rz::expr::Argument;
using rz::expr::DataSource;
using rz::expr::FieldReference;
using rz::expr::ItemReference;
using rz::expr::Value;

namespace {

// Every lookup goes through this key, so "pos", "Pos" and "POS" find the same item.
QString key(const QString &name)
{
    return name.toUpper();
}

// "Riza.[Date Acq]" -> {"Riza", "Date Acq"}: cut at the dots outside brackets
// and double quotes, each piece without its brackets or quotes.
QStringList splitName(const QString &name)
{
    // Quotes toggle a flag and brackets are counted, but both characters are still appended to the
    // current piece; they are stripped afterwards. Example: "\"a.b\".c" gives {"a.b", "c"}, and
    // "a.b.c" gives three pieces.
    QStringList pieces;
    QString current;
    int brackets = 0;
    bool quoted = false;
    for (const QChar c : name) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'[')
            ++brackets;
        else if (!quoted && c == u']')
            --brackets;
        // A dot separates only at bracket depth zero and outside quotes, and the dot itself is
        // never kept.
        if (c == u'.' && brackets == 0 && !quoted) {
            pieces << current;
            current.clear();
            continue;
        }
        current += c;
    }
    // The last piece is always pushed, so an empty name gives one empty piece and a trailing dot
    // gives an empty last piece.
    pieces << current;
    for (QString &p : pieces) {
        p = p.trimmed();
        // Only a matching outer pair is removed: "[a" and "\"a]" are kept as they are.
        if (p.size() >= 2 && ((p.startsWith(u'[') && p.endsWith(u']')) || (p.startsWith(u'"') && p.endsWith(u'"'))))
            p = p.mid(1, p.size() - 2);
    }
    return pieces;
}

// The order of the lists the builder shows: French, case ignored, ties
// broken by the plain text so that the order is always the same.
bool frenchLess(const QString &a, const QString &b)
{
    // Names equal under French collation, such as "abc" and "ABC", still get a fixed order from
    // the plain comparison.
    const int c = rz::FrenchCollation::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

template <typename Item> QStringList categories(const std::vector<std::unique_ptr<Item>> &items, bool sorted)
{
    // Categories come in first-seen order, each one once, and are sorted only on request.
    QStringList list;
    for (const auto &item : items)
        if (!list.contains(item->Category()))
            list << item->Category();
    if (sorted)
        std::sort(list.begin(), list.end(), frenchLess);
    return list;
}

template <typename Item>
QList<Item *> itemsOf(const std::vector<std::unique_ptr<Item>> &items, const QString &category, bool sorted)
{
    // An empty category selects every item. The stable sort leaves only identical display names in
    // registration order.
    QList<Item *> list;
    for (const auto &item : items)
        if (category.isEmpty() || item->Category() == category)
            list << item.get();
    if (sorted)
        std::stable_sort(list.begin(), list.end(),
                         [](const Item *a, const Item *b) { return frenchLess(a->DisplayName(), b->DisplayName()); });
    return list;
}

} // namespace

// ---------------------------------------------------------------- function items

TZEPHFunctionsItem::TZEPHFunctionsItem(const QString &name, const QString &category, const QString &description)
    : m_name(name), m_category(category)
{
    // The parameter count is derived from the description here (see CountParams).
    SetDescription(description);
}

void TZEPHFunctionsItem::SetFuncName(const QString &name)
{
    // A listed item is renamed through its list, which checks for a clash and throws before the
    // name changes.
    if (m_list)
        m_list->rename(this, name);
    else
        m_name = name;
}

void TZEPHFunctionsItem::SetDescription(const QString &description)
{
    m_description = description;
    // A description without '(' returns -1 and leaves the previous parameter count untouched.
    const int count = CountParams();
    if (count >= 0)
        m_paramsCount = count;
}

int TZEPHFunctionsItem::CountParams() const
{
    // The signature is the text before the first '/'. Example: "POS(sub, s)/..." gives the inner
    // text "sub, s" and a count of 2; "X(a" has no ')', so the inner text runs to the end and the
    // count is 1.
    const QString signature = m_description.section(u'/', 0, 0);
    const qsizetype open = signature.indexOf(u'(');
    if (open < 0)
        return -1;
    qsizetype close = signature.indexOf(u')', open + 1);
    if (close < 0)
        close = signature.size();
    // "G()" declares a function without arguments, not one with an empty one.
    const QString inner = signature.mid(open + 1, close - open - 1);
    if (inner.trimmed().isEmpty())
        return 0;
    // Commas are counted as they stand, so "F(a,,b)" counts 3.
    return static_cast<int>(inner.split(u',').size());
}

TZEPHParser *TZEPHFunctionsItem::ZEPHParser() const
{
    return m_list ? m_list->Parser() : nullptr;
}

Value TZEPHFunctionsItem::Eval(const Argument &arg) const
{
    // An empty argument evaluates to 0 without needing a parser.
    if (arg.isEmpty())
        return Value(0);
    TZEPHParser *parser = ZEPHParser();
    // An item outside any list has no parser, so a non-empty argument cannot be evaluated.
    if (!parser)
        throw EZEPHFunctionsItem::CreateErrorProg(QStringLiteral("La fonction '%s' n'appartient à aucune liste"),
                                                  {m_name});
    return parser->CalcOPZ(arg);
}

void TZEPHFunctionsItem::GetValue(const Argument &p1, const Argument &p2, const Argument &p3, Value &Result) const
{
    // The result is reset first, so an item without a handler yields 0.
    Result = Value(0);
    if (!m_onFunction)
        return;
    // With automatic arguments, p3 is evaluated first, then p2, then p1. Otherwise the handler
    // receives the raw argument texts and decides itself how to evaluate them.
    if (m_autoCalcArgs) {
        const Value v3 = Eval(p3);
        const Value v2 = Eval(p2);
        const Value v1 = Eval(p1);
        m_onFunction(v1, v2, v3, Result);
    } else {
        m_onFunction(Value(p1.text), Value(p2.text), Value(p3.text), Result);
    }
}

// ---------------------------------------------------------------- variable items

TZEPHVarsItem::TZEPHVarsItem(const QString &name, const QString &category, const QString &description)
    : m_name(name), m_category(category), m_description(description)
{
}

void TZEPHVarsItem::SetVarName(const QString &name)
{
    if (m_list)
        m_list->rename(this, name);
    else
        m_name = name;
}

void TZEPHVarsItem::GetValue(Value &Result) const
{
    // A variable without a getter reads as 0.
    Result = Value(0);
    if (m_onGetVar)
        m_onGetVar(Result);
}

// ---------------------------------------------------------------- dataset items

TZEPHDataSetsItem::TZEPHDataSetsItem(std::shared_ptr<DataSource> dataSet, const QString &name)
    : m_dataSet(std::move(dataSet)), m_name(name)
{
}

void TZEPHDataSetsItem::GetValue(const QString &sFieldName, Value &Result) const
{
    // A missing source or an unknown field both end in the UnknownField error.
    const int index = m_dataSet ? m_dataSet->fieldIndex(sFieldName) : -1;
    if (index < 0)
        rz::expr::raiseParserError(rz::expr::UnknownField, sFieldName);
    Result = m_dataSet->formulaValue(index);
}

// ---------------------------------------------------------------- lists

namespace rz::expr {

template <typename T> bool NamedItems<T>::insertItem(std::unique_ptr<T> item)
{
    // The item is refused when it is null, has an empty name, or has a name already present with
    // case ignored. The refused unique_ptr is destroyed on return.
    if (!item || item->DisplayName().isEmpty() || m_byName.contains(key(item->DisplayName())))
        return false;
    // The name index holds raw pointers into the owning vector; both are updated together.
    m_byName.insert(key(item->DisplayName()), item.get());
    m_items.push_back(std::move(item));
    return true;
}

template <typename T> T *NamedItems<T>::findItem(const QString &name) const
{
    return m_byName.value(key(name), nullptr);
}

template <typename T> void NamedItems<T>::removeItem(const QString &name)
{
    T *item = findItem(name);
    if (!item)
        return;
    // The parser is told to forget the item before erase_if destroys it.
    if (m_parser)
        m_parser->ForgetItem(ItemReference(item));
    m_byName.remove(key(name));
    // The erase matches by pointer identity, not by name.
    std::erase_if(m_items, [item](const auto &p) { return p.get() == item; });
}

template <typename T> void NamedItems<T>::clearItems()
{
    if (m_parser)
        for (const auto &item : m_items)
            m_parser->ForgetItem(ItemReference(item.get()));
    m_items.clear();
    m_byName.clear();
}

template <typename T> bool NamedItems<T>::renameItem(T *item, const QString &name)
{
    // Renaming an item to its own name, in any case, is allowed. A clash with another item returns
    // false and changes nothing.
    T *other = findItem(name);
    if (other && other != item)
        return false;
    // An empty new name only removes the index entry: the item stays owned but can no longer be
    // found by name. The caller stores the new name after success.
    m_byName.remove(key(item->DisplayName()));
    if (!name.isEmpty())
        m_byName.insert(key(name), item);
    return true;
}

template <typename T> QStringList NamedItems<T>::categoryList(bool bSorted) const
{
    return categories(m_items, bSorted);
}

template <typename T> QList<T *> NamedItems<T>::itemsOfCategory(const QString &sCategory, bool bSorted) const
{
    return itemsOf(m_items, sCategory, bSorted);
}

template class NamedItems<TZEPHFunctionsItem>;
template class NamedItems<TZEPHVarsItem>;

} // namespace rz::expr

// Returns false on an empty or duplicate name; the built item is then freed.
bool TZEPHFunctionsList::AddFunction(bool bAutoCalcArgs, const QString &sFuncName, const QString &sCategory,
                                     const QString &sDescription, TZEPHFunctionsItem::TZEPHFunction FunctionEvent)
{
    auto item = std::make_unique<TZEPHFunctionsItem>(sFuncName, sCategory, sDescription);
    item->SetAutoCalcArgs(bAutoCalcArgs);
    item->SetOnFunction(std::move(FunctionEvent));
    return Add(std::move(item));
}

bool TZEPHFunctionsList::Add(std::unique_ptr<TZEPHFunctionsItem> item)
{
    TZEPHFunctionsItem *raw = item.get();
    if (!insertItem(std::move(item)))
        return false;
    // The back pointer is set only after a successful insertion, so renames of a listed item go
    // through this list.
    raw->m_list = this;
    return true;
}

void TZEPHFunctionsList::Assign(const TZEPHFunctionsList &other)
{
    if (&other == this)
        return;
    // The current items are cleared first, which makes the parser forget them. The parameter count
    // is copied explicitly because it may differ from the one derived from the description.
    clearItems();
    for (const auto &item : other.m_items) {
        auto copy = std::make_unique<TZEPHFunctionsItem>(item->FuncName(), item->Category(), item->Description());
        copy->SetParamsCount(item->ParamsCount());
        copy->SetAutoCalcArgs(item->AutoCalcArgs());
        copy->SetOnFunction(item->OnFunction());
        // The result is not checked: the names in the other list are already unique.
        Add(std::move(copy));
    }
}

void TZEPHFunctionsList::rename(TZEPHFunctionsItem *item, const QString &name)
{
    // The index is checked and updated before the item's own name, so a failed rename leaves both
    // unchanged.
    if (!renameItem(item, name))
        throw EZEPHFunctionsItem::CreateErrorProg(QStringLiteral("La fonction '%s' est déja définie!"), {name});
    item->m_name = name;
}

bool TZEPHVarsList::AddVar(const QString &sVarName, const QString &sCategory, TZEPHVarsItem::TZEPHVar GetVarEvent,
                           const QString &sDescription)
{
    auto item = std::make_unique<TZEPHVarsItem>(sVarName, sCategory, sDescription);
    item->SetOnGetVar(std::move(GetVarEvent));
    return Add(std::move(item));
}

bool TZEPHVarsList::Add(std::unique_ptr<TZEPHVarsItem> item)
{
    TZEPHVarsItem *raw = item.get();
    if (!insertItem(std::move(item)))
        return false;
    raw->m_list = this;
    return true;
}

void TZEPHVarsList::Assign(const TZEPHVarsList &other)
{
    if (&other == this)
        return;
    clearItems();
    // The getter is copied, so both lists call the same handler.
    for (const auto &item : other.m_items)
        AddVar(item->VarName(), item->Category(), item->OnGetVar(), item->Description());
}

void TZEPHVarsList::rename(TZEPHVarsItem *item, const QString &name)
{
    if (!renameItem(item, name))
        throw EZEPHVarsItem::CreateErrorProg(QStringLiteral("La variable '%s' est déja définie!"), {name});
    item->m_name = name;
}

bool TZEPHDataSetsList::AddDataSet(DataSource *aDataSet, const QString &sDataSetName)
{
    // A null source or one already registered is refused. The no-op deleter means this list never
    // frees the caller's object.
    if (!aDataSet || FindDataSet(aDataSet))
        return false;
    // Shared without ownership: the caller keeps the source.
    return AddDataSet(std::shared_ptr<DataSource>(aDataSet, [](DataSource *) {}), sDataSetName);
}

bool TZEPHDataSetsList::AddDataSet(rz::DataSet *aDataSet, const QString &sDataSetName)
{
    if (!aDataSet || FindDataSet(aDataSet))
        return false;
    // The DataSet is wrapped in a DataSetSource that this list owns through the shared pointer.
    return AddDataSet(std::make_shared<rz::expr::DataSetSource>(*aDataSet), sDataSetName);
}

bool TZEPHDataSetsList::AddDataSet(std::shared_ptr<DataSource> aDataSet, const QString &sDataSetName)
{
    if (!aDataSet || FindDataSet(aDataSet.get()))
        return false;
    // An empty name falls back to the source's own name. Names are not checked for uniqueness, so
    // a lookup by name finds the first match.
    const QString name = sDataSetName.isEmpty() ? aDataSet->dataSetName() : sDataSetName;
    m_items.push_back(std::make_unique<TZEPHDataSetsItem>(std::move(aDataSet), name));
    return true;
}

TZEPHDataSetsItem *TZEPHDataSetsList::FindDataSet(const DataSource *aDataSet) const
{
    for (const auto &item : m_items)
        if (item->DataSet() == aDataSet)
            return item.get();
    return nullptr;
}

TZEPHDataSetsItem *TZEPHDataSetsList::FindDataSet(const rz::DataSet *aDataSet) const
{
    // A plain DataSet is matched through the lifetime object each source reports.
    for (const auto &item : m_items)
        if (item->DataSet()->lifetimeObject() == aDataSet)
            return item.get();
    return nullptr;
}

TZEPHDataSetsItem *TZEPHDataSetsList::FindDataSet(const QString &sDataSetName) const
{
    // Names are compared with case ignored; the first registered match wins.
    for (const auto &item : m_items)
        if (item->DataSetName().compare(sDataSetName, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

void TZEPHDataSetsList::RemoveDataSet(const DataSource *aDataSet)
{
    // Every entry holding this source is removed, and shared ownership is released with it.
    std::erase_if(m_items, [aDataSet](const auto &p) { return p->DataSet() == aDataSet; });
}

void TZEPHDataSetsList::RemoveDataSet(const rz::DataSet *aDataSet)
{
    // The DataSet is first mapped to its wrapping source, which is then removed by pointer.
    if (const TZEPHDataSetsItem *item = FindDataSet(aDataSet))
        RemoveDataSet(item->DataSet());
}

QList<TZEPHDataSetsItem *> TZEPHDataSetsList::GetFieldsDatasetNames(bool bSorted) const
{
    QList<TZEPHDataSetsItem *> list;
    for (const auto &item : m_items)
        list << item.get();
    if (bSorted)
        std::stable_sort(list.begin(), list.end(), [](const TZEPHDataSetsItem *a, const TZEPHDataSetsItem *b) {
            return frenchLess(a->DataSetName(), b->DataSetName());
        });
    return list;
}

QStringList TZEPHDataSetsList::GetFieldsList(const DataSource *aDataSet, bool bSorted) const
{
    // A null source gives an empty list.
    QStringList names = aDataSet ? aDataSet->fieldNames() : QStringList();
    if (bSorted)
        std::sort(names.begin(), names.end(), frenchLess);
    return names;
}

// ---------------------------------------------------------------- evaluator

TZEPHEval::TZEPHEval(QObject *owner)
    : QObject(owner), m_parser(std::make_unique<TZEPHParser>()), m_listFuncs(m_parser.get()),
      m_listVars(m_parser.get()), m_listUserFuncs(m_parser.get()), m_listUserVars(m_parser.get())
{
    // The lists were built with m_parser.get() in the initializer list, so m_parser must be
    // declared before them for the pointer to be valid. The three callbacks route the parser's
    // value reads, function calls and name checks back to this evaluator.
    m_parser->OnGetValue = [this](const QString &s) {
        rz::expr::Value v;
        ParserGetValue(s, v);
        return v;
    };
    m_parser->OnFunction = [this](const QString &name, const Argument &p1, const Argument &p2, const Argument &p3,
                                  rz::expr::Value &v) { ParserFunction(name, p1, p2, p3, v); };
    m_parser->OnCheckItem = [this](const QString &s, ItemReference &pt, int &wait) { ParserCheckItem(s, pt, wait); };
}

TZEPHEval::~TZEPHEval() = default;

void TZEPHEval::EnsureRegistered()
{
    // System items are registered before user items. A user name that clashes with a system one is
    // refused by AddVar or Add, and the result is ignored.
    if (!m_bVarsRegistered) {
        m_bVarsRegistered = true;
        RegisterVars();
        RegisterUserVars();
    }
    if (!m_bFunctionsRegistered) {
        m_bFunctionsRegistered = true;
        RegisterFunctions();
        RegisterUserFuncs();
    }
}

void TZEPHEval::RegisterVars()
{
    rz::expr::registerSystemVariables(m_listVars);
}

void TZEPHEval::RegisterFunctions()
{
    rz::expr::registerBuiltinFunctions(m_listFuncs);
}

void TZEPHEval::RegisterUserVars()
{
    // User variables are copied, not moved, so m_listUserVars keeps its items for the next
    // registration.
    for (int i = 0; i < m_listUserVars.Count(); ++i) {
        const TZEPHVarsItem *v = m_listUserVars.Item(i);
        m_listVars.AddVar(v->VarName(), v->Category(), v->OnGetVar(), v->Description());
    }
}

void TZEPHEval::RegisterUserFuncs()
{
    for (int i = 0; i < m_listUserFuncs.Count(); ++i) {
        const TZEPHFunctionsItem *f = m_listUserFuncs.Item(i);
        // The parameter count is copied explicitly rather than recomputed from the description.
        auto copy = std::make_unique<TZEPHFunctionsItem>(f->FuncName(), f->Category(), f->Description());
        copy->SetParamsCount(f->ParamsCount());
        copy->SetAutoCalcArgs(f->AutoCalcArgs());
        copy->SetOnFunction(f->OnFunction());
        m_listFuncs.Add(std::move(copy));
    }
}

// The source text is stored before compiling. The compiled string and the program change only
// after both Str2OPZ and decode succeed.
void TZEPHEval::SetSourceString(const QString &s)
{
    EnsureRegistered();
    m_sourceString = s;
    const QString compiled = m_parser->Str2OPZ(s);
    m_program = rz::expr::Program::decode(compiled);
    m_compiledString = compiled;
}

const QString &TZEPHEval::CompiledString()
{
    // With an edit control attached, its text is re-read on every access and recompiled only when
    // it differs from the last source.
    if (m_customEdit) {
        const QString text = rz::expr::editControlText(*m_customEdit);
        if (text != m_sourceString)
            SetSourceString(text);
    }
    return m_compiledString;
}

Value TZEPHEval::Value()
{
    (void)CompiledString();
    // Without a compiled program the value is 0.
    if (!m_program)
        return rz::expr::Value(0);
    return m_parser->CalcOPZ(*m_program);
}

void TZEPHEval::CheckExprValid(const QString &s)
{
    EnsureRegistered();
    CheckParentheses(s);
    // The check runs the expression, so variable getters and function handlers are called. A
    // division by zero becomes a parser error with the DivisionByZero code; any other error passes
    // through.
    try {
        (void)m_parser->Calc(s);
    } catch (const rz::DivideByZero &e) {
        throw EZEPHParser(e.message(), rz::expr::DivisionByZero);
    }
}

namespace {

const QObject &editControl(const QObject *control)
{
    if (!control)
        throw EZEPHEval::CreateErrorProg(QStringLiteral("Un contrôle d'édition doit être transmis"));
    return *control;
}

rz::expr::ExpressionBuilder &installedBuilder()
{
    rz::expr::ExpressionBuilder *builder = rz::expr::installedExpressionBuilder();
    if (!builder)
        throw EZEPHEval::CreateErrorProg(QStringLiteral("Aucun générateur d'expression n'est installé"));
    return *builder;
}

} // namespace

void TZEPHEval::CheckExprValid(const QObject *control)
{
    CheckExprValid(rz::expr::editControlText(editControl(control)));
}

bool TZEPHEval::Edit(QString &s)
{
    EnsureRegistered();
    return installedBuilder().editText(*this, s);
}

bool TZEPHEval::Edit(QObject *control)
{
    // A null control throws before anything is registered.
    editControl(control);
    EnsureRegistered();
    return installedBuilder().editControl(*this, *control);
}

bool TZEPHEval::IsExprValid(const QString &s, QString &sError)
{
    try {
        CheckExprValid(s);
    } catch (const EZEPHParser &e) {
        sError = e.message();
        return false;
    }
    sError.clear();
    return true;
}

bool TZEPHEval::IsExprValid(const QString &s)
{
    QString error;
    return IsExprValid(s, error);
}

bool TZEPHEval::AddDataSet(DataSource *aDataSet, const QString &sDataSetName)
{
    if (!m_listDataSet.AddDataSet(aDataSet, sDataSetName))
        return false;
    // The lifetime object is watched only after the source has been accepted.
    watch(aDataSet);
    return true;
}

bool TZEPHEval::AddDataSet(rz::DataSet *aDataSet, const QString &sDataSetName)
{
    if (!m_listDataSet.AddDataSet(aDataSet, sDataSetName))
        return false;
    // The source watched is the DataSetSource created for this DataSet.
    watch(m_listDataSet.FindDataSet(aDataSet)->DataSet());
    return true;
}

void TZEPHEval::watch(const DataSource *source)
{
    // One connection per object, whatever it lends its lifetime to: when it
    // goes, every source it ends goes with it.
    if (QObject *life = source->lifetimeObject())
        connect(life, &QObject::destroyed, this, &TZEPHEval::removeDataSetsOf, Qt::UniqueConnection);
}

void TZEPHEval::removeDataSetsOf(QObject *lifetimeObject)
{
    // The loop runs backwards because each removal shifts the indices after it.
    for (int i = m_listDataSet.Count() - 1; i >= 0; --i) {
        const DataSource *source = m_listDataSet.Item(i)->DataSet();
        if (source->lifetimeObject() == lifetimeObject)
            m_listDataSet.RemoveDataSet(source);
    }
}

void TZEPHEval::SetDataSets(const TZEPHDataSetsList &other)
{
    if (&other == &m_listDataSet)
        return;
    // Sources are removed one by one through RemoveDataSet. The re-added shared pointers are
    // shared with the other list, and only accepted sources are watched.
    while (m_listDataSet.Count() > 0)
        RemoveDataSet(m_listDataSet.Item(0)->DataSet());
    for (int i = 0; i < other.Count(); ++i) {
        const TZEPHDataSetsItem *item = other.Item(i);
        if (m_listDataSet.AddDataSet(item->SharedDataSet(), item->DataSetName()))
            watch(item->DataSet());
    }
}

void TZEPHEval::RemoveDataSet(const DataSource *aDataSet)
{
    m_listDataSet.RemoveDataSet(aDataSet);
}

void TZEPHEval::RemoveDataSet(const rz::DataSet *aDataSet)
{
    m_listDataSet.RemoveDataSet(aDataSet);
}

const FieldReference *TZEPHEval::resolveField(const QString &name)
{
    // One piece reads from the first data set and two pieces name the data set. Three or more
    // pieces find nothing. Example: "Riza.[Date Acq]" looks up field "Date Acq" in the set named
    // "Riza".
    const QStringList pieces = splitName(name);
    TZEPHDataSetsItem *ds = nullptr;
    QString fieldName;
    if (pieces.size() == 1) {
        // Item(0) needs at least one source; ParserCheckItem calls this only when the list is not
        // empty.
        ds = m_listDataSet.Item(0);
        fieldName = pieces[0];
    } else if (pieces.size() == 2) {
        ds = m_listDataSet.FindDataSet(pieces[0]);
        fieldName = pieces[1];
    }
    const DataSource *source = ds ? ds->DataSet() : nullptr;
    const int index = source ? source->fieldIndex(fieldName) : -1;
    if (index < 0)
        return nullptr;
    // References are shared per source and canonical field name, so each field gets one
    // FieldReference. They are held by unique_ptr, so the returned pointers stay valid when the
    // vector grows.
    const QString canonical = source->fieldName(index);
    for (const auto &ref : m_fieldRefs)
        if (ref->fieldName == canonical && ref->source.lock().get() == source)
            return ref.get();
    m_fieldRefs.push_back(std::make_unique<FieldReference>(FieldReference{ds->SharedDataSet(), canonical, index}));
    return m_fieldRefs.back().get();
}

void TZEPHEval::ParserCheckItem(const QString &s, ItemReference &pt, int &WaitParams)
{
    // Variables are tried first, then fields, then functions, so a variable hides a field or
    // function of the same name. An unmatched name raises UnknownName.
    if (const TZEPHVarsItem *v = m_listVars.FindVar(s)) {
        pt = v;
        return;
    }
    if (m_listDataSet.Count() > 0) {
        if (const FieldReference *f = resolveField(s)) {
            pt = f;
            return;
        }
    }
    if (const TZEPHFunctionsItem *f = m_listFuncs.FindFunction(s)) {
        pt = f;
        // WaitParams tells the parser how many arguments the function takes.
        WaitParams = f->ParamsCount();
        return;
    }
    rz::expr::raiseParserError(rz::expr::UnknownName, s);
}

bool TZEPHEval::readField(const FieldReference &field, rz::expr::Value &v) const
{
    // A source removed since the compilation is no longer read, even when
    // registered again: the reference may stand for a freed one.
    const std::shared_ptr<const DataSource> source = field.source.lock();
    // An expired weak reference, or a source no longer registered, returns false; the caller then
    // raises UnknownVariable.
    if (!source || !m_listDataSet.FindDataSet(source.get()))
        return false;
    // The index is looked up again through indexIn, and a negative result raises UnknownField.
    const int index = field.indexIn(*source);
    if (index < 0)
        rz::expr::raiseParserError(rz::expr::UnknownField, field.fieldName);
    v = source->formulaValue(index);
    return true;
}

bool TZEPHEval::readFieldByName(const QString &name, rz::expr::Value &v)
{
    // This path serves names that did not compile to a reference.
    if (m_listDataSet.Count() == 0)
        return false;
    const QStringList pieces = splitName(name);
    if (pieces.size() == 1) {
        const TZEPHDataSetsItem *ds = m_listDataSet.Item(0);
        // With one piece, an unknown field returns false so the caller can try the handler. With
        // two pieces and a known set, an unknown field is an error instead.
        if (ds->DataSet()->fieldIndex(pieces[0]) >= 0) {
            ds->GetValue(pieces[0], v);
            return true;
        }
        return false;
    }
    if (pieces.size() == 2) {
        if (const TZEPHDataSetsItem *ds = m_listDataSet.FindDataSet(pieces[0])) {
            ds->GetValue(pieces[1], v); // an unknown field raises here
            return true;
        }
    }
    return false;
}

void TZEPHEval::ParserGetValue(const QString &s, rz::expr::Value &v)
{
    // A reference made at compile time is read according to its kind. A field that can no longer
    // be read falls through to UnknownVariable.
    if (TZEPHParser::IsReference(s)) {
        const ItemReference &ref = m_parser->FindReference(s);
        if (const auto *var = std::get_if<const TZEPHVarsItem *>(&ref)) {
            (*var)->GetValue(v);
            return;
        }
        if (const auto *field = std::get_if<const FieldReference *>(&ref)) {
            if (readField(**field, v))
                return;
        } else if (const auto *function = std::get_if<const TZEPHFunctionsItem *>(&ref)) {
            // A function named without parentheses: called without arguments.
            (*function)->GetValue({}, {}, {}, v);
            return;
        }
        rz::expr::raiseParserError(rz::expr::UnknownVariable, s);
    }
    // A plain name is tried as a variable, then as a field, then through the m_onGetValue handler;
    // only after all of them does it fail.
    if (const TZEPHVarsItem *var = m_listVars.FindVar(s)) {
        var->GetValue(v);
        return;
    }
    if (readFieldByName(s, v))
        return;
    if (m_onGetValue) {
        v = m_onGetValue(s);
        return;
    }
    rz::expr::raiseParserError(rz::expr::UnknownVariable, s);
}

void TZEPHEval::ParserFunction(const QString &Name, const Argument &p1, const Argument &p2, const Argument &p3,
                               rz::expr::Value &Val)
{
    // A reference here must be to a function; any other kind raises UnknownFunction.
    if (TZEPHParser::IsReference(Name)) {
        const ItemReference &ref = m_parser->FindReference(Name);
        if (const auto *function = std::get_if<const TZEPHFunctionsItem *>(&ref)) {
            (*function)->GetValue(p1, p2, p3, Val);
            return;
        }
        rz::expr::raiseParserError(rz::expr::UnknownFunction, Name);
    }
    // A plain name is looked up in the function list first, and only then passed to the
    // m_onFunction handler.
    if (const TZEPHFunctionsItem *f = m_listFuncs.FindFunction(Name)) {
        f->GetValue(p1, p2, p3, Val);
        return;
    }
    if (m_onFunction) {
        m_onFunction(Name, p1, p2, p3, Val);
        return;
    }
    rz::expr::raiseParserError(rz::expr::UnknownFunction, Name);
}
