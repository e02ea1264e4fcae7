#pragma once

// Compares what a test wrote with its reference file under tests/fixtures/
// (RIZA_FIXTURES), byte for byte. A failure shows the lines that differ,
// tabs and CR visible, and the command that writes the reference from the
// test itself (RIZA_UPDATE_GOLDEN set: the test writes its reference and
// passes).

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <string>

namespace rz::test {

namespace golden {

/// The bytes with tabs and CR shown.
inline std::string visible(const QByteArray &bytes)
{
    QByteArray shown = bytes;
    shown.replace("\t", "\\t").replace("\r", "\\r");
    return shown.toStdString();
}

/// The command that runs the current test alone with RIZA_UPDATE_GOLDEN set.
inline std::string rewriteCommand()
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    return "RIZA_UPDATE_GOLDEN=1 RIZA_FIXTURES='" + qEnvironmentVariable("RIZA_FIXTURES").toStdString() +
           "' QT_QPA_PLATFORM=offscreen '" + QCoreApplication::applicationFilePath().toStdString() +
           "' --gtest_filter='" + test->test_suite_name() + '.' + test->name() + "'";
}

} // namespace golden

/// \a actual against the reference \a relativePath of tests/fixtures/
/// ("reports/group_detail_stretch.txt").
inline ::testing::AssertionResult matchesGolden(const QByteArray &actual, const QString &relativePath)
{
    const QString path = QDir(qEnvironmentVariable("RIZA_FIXTURES")).filePath(relativePath);
    if (qEnvironmentVariableIsSet("RIZA_UPDATE_GOLDEN")) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(actual) != actual.size())
            return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
        return ::testing::AssertionSuccess();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return ::testing::AssertionFailure()
               << "no reference " << path.toStdString() << "; write it with:\n  " << golden::rewriteCommand();
    }
    const QByteArray expected = file.readAll();
    if (expected == actual)
        return ::testing::AssertionSuccess();
    const QList<QByteArray> want = expected.split('\n');
    const QList<QByteArray> got = actual.split('\n');
    std::string diff;
    for (qsizetype i = 0; i < qMax(want.size(), got.size()); ++i) {
        const QByteArray a = want.value(i), b = got.value(i);
        if (a != b)
            diff += "line " + std::to_string(i + 1) + "\n- " + golden::visible(a) + "\n+ " + golden::visible(b) + "\n";
    }
    return ::testing::AssertionFailure() << "the output differs from " << path.toStdString()
                                         << " (- reference, + written):\n"
                                         << diff << "If the change is meant, write the reference again with:\n  "
                                         << golden::rewriteCommand();
}

inline ::testing::AssertionResult matchesGolden(const QString &actual, const QString &relativePath)
{
    return matchesGolden(actual.toUtf8(), relativePath);
}

} // namespace rz::test
