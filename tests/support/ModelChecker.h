#pragma once

// Qt's item-model checker with its findings reported to GoogleTest: while a
// ModelChecker lives, the model must answer as views expect (counts, indexes,
// parents, data of every role, headers) at once and after every change it
// signals, or the running test fails with the rule it broke. One checker at
// a time; the target links Qt6::Test.

#include <QtCore/QAbstractItemModel>
#include <QtCore/QString>
#include <QtTest/QAbstractItemModelTester>
#include <gtest/gtest.h>

#include <cstdio>

namespace rz::test {

class ModelChecker
{
public:
    /// Does NOT take ownership of \a model, which must outlive the checker.
    explicit ModelChecker(QAbstractItemModel *model)
        : m_installed(Installed(qInstallMessageHandler(&ModelChecker::report))),
          m_tester(model, QAbstractItemModelTester::FailureReportingMode::Warning)
    {
    }
    ~ModelChecker() { qInstallMessageHandler(s_previous); }
    ModelChecker(const ModelChecker &) = delete;
    ModelChecker &operator=(const ModelChecker &) = delete;

private:
    // The handler is installed before the tester exists: it checks the model
    // in its constructor already.
    struct Installed
    {
        explicit Installed(QtMessageHandler previous) { s_previous = previous; }
    };

    static void report(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg && qstrcmp(context.category, "qt.modeltest") == 0) {
            ADD_FAILURE() << "model rule broken: " << message.toStdString();
            return;
        }
        if (s_previous)
            s_previous(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }

    static inline QtMessageHandler s_previous = nullptr;
    Installed m_installed;
    QAbstractItemModelTester m_tester;
};

} // namespace rz::test
