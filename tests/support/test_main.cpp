// Test entry: a Qt application object for the whole run, then GoogleTest.
#include <gtest/gtest.h>

#ifdef RIZA_TEST_GUI
#include <QtWidgets/QApplication>
using TestApplication = QApplication;
#else
#include <QtCore/QCoreApplication>
using TestApplication = QCoreApplication;
#endif

// Builds the Qt application before GoogleTest parses the flags, so Qt sees the full argument list
// first.
int main(int argc, char **argv)
{
#ifdef RIZA_TEST_GUI
    // The offscreen platform is used only when the environment names none, so widgets work without
    // a display and an explicit setting still wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TestApplication app(argc, argv);
    TestApplication::setOrganizationName(QStringLiteral("ZEPH"));
    TestApplication::setApplicationName(QStringLiteral("Riza"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
