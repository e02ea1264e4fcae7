/*
 * Checks a text against a reference file under reports/ in the directory named by RIZA_FIXTURES,
 * and returns a gtest assertion result. With RIZA_UPDATE_GOLDEN set, it writes the text as the new
 * reference instead of comparing. On a mismatch it writes the text to a temporary file and runs
 * diff -u on the two files. The failure then shows that output and a command line that rewrites
 * this test's reference.
 */
#pragma once

// Compares a text with its golden file under tests/fixtures/reports/: a failure shows
// the differences and the command that writes the reference again.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace rz::test {

inline ::testing::AssertionResult matchesGolden(const QString &actual, const QString &name)
{
    // An unset RIZA_FIXTURES gives an empty string, and QDir of an empty path is the working
    // directory, so the path is then relative to it.
    const QString path = QDir(qEnvironmentVariable("RIZA_FIXTURES")).filePath(QStringLiteral("reports/") + name);
    // The filter names only the running test as suite.test, so the printed command rewrites just
    // this reference.
    const QString regenerate =
        QStringLiteral("RIZA_UPDATE_GOLDEN=1 RIZA_FIXTURES=tests/fixtures QT_QPA_PLATFORM=offscreen "
                       "build/tests/platform/report/test_platform_report --gtest_filter='%1'")
            .arg(QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) +
                 QLatin1Char('.') + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Any value, even an empty one, turns on update mode. In this mode only a failed open makes
    // the result a failure.
    if (qEnvironmentVariableIsSet("RIZA_UPDATE_GOLDEN")) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
        out.write(actual.toUtf8());
        return ::testing::AssertionSuccess();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return ::testing::AssertionFailure()
               << "no reference " << path.toStdString() << "; write it with:\n  " << regenerate.toStdString();
    }
    const QString expected = QString::fromUtf8(file.readAll());
    if (expected == actual)
        return ::testing::AssertionSuccess();
    // Because diff compares files, the actual text goes into a file of the same name in a
    // temporary directory, which is removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString actualPath = dir.filePath(name);
    QFile actualFile(actualPath);
    if (actualFile.open(QIODevice::WriteOnly))
        actualFile.write(actual.toUtf8());
    actualFile.close();
    QProcess diff;
    diff.start(QStringLiteral("diff"), {QStringLiteral("-u"), path, actualPath});
    diff.waitForFinished();
    return ::testing::AssertionFailure() << "the prepared pages differ from " << path.toStdString() << ":\n"
                                         << diff.readAllStandardOutput().toStdString()
                                         << "\nIf the change is meant, write the reference again with:\n  "
                                         << regenerate.toStdString();
}

} // namespace rz::test
