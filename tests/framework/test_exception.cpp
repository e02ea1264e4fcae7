/*
 * Declares a two-level hierarchy with ZEPH_DECLARE_EXCEPTION and checks what its exceptions carry:
 * a message formatted printf-style from its arguments, an error index, a data pointer, the class
 * name, an optional class-name prefix, the CreateErrorProg index and catching through base classes
 * up to rz::Exception.
 */
#include "framework/ZEPHException.h"

#include <gtest/gtest.h>

ZEPH_DECLARE_EXCEPTION(ETestModule_DM, EZEPHException);
ZEPH_DECLARE_EXCEPTION(ETestChild_DM, ETestModule_DM);

TEST(ZEPHException, MessageIndexAndData)
{
    int payload = 0;
    // The fourth argument false leaves out the class-name prefix that true adds; the pointer comes
    // back unchanged from Data().
    const ETestModule_DM e(QStringLiteral("Le journal %s (%d)"), {QStringLiteral("AC"), 3}, 7, false, &payload);
    EXPECT_EQ(e.message(), QStringLiteral("Le journal AC (3)"));
    EXPECT_EQ(e.ErrorIndex(), 7);
    EXPECT_EQ(e.Data(), &payload);
    EXPECT_STREQ(e.ClassName(), "ETestModule_DM");

    // Without arguments the text is not formatted.
    EXPECT_EQ(ETestModule_DM(QStringLiteral("100%")).message(), QStringLiteral("100%"));
}

TEST(ZEPHException, NotifyClassAndErrorProg)
{
    EXPECT_EQ(ETestChild_DM(QStringLiteral("x=%d"), {1}, 0, true).message(),
              QStringLiteral("Exception de type ETestChild_DM: x=1"));
    const ETestChild_DM prog = ETestChild_DM::CreateErrorProg(QStringLiteral("objet manquant"));
    EXPECT_EQ(prog.ErrorIndex(), -99999);
    EXPECT_EQ(prog.message(), QStringLiteral("Exception de type ETestChild_DM: objet manquant"));
}

TEST(ZEPHException, CaughtThroughTheHierarchy)
{
    try {
        throw ETestChild_DM(QStringLiteral("enfant"), 2);
    } catch (const ETestModule_DM &e) {
        EXPECT_STREQ(e.ClassName(), "ETestChild_DM");
        EXPECT_EQ(e.ErrorIndex(), 2);
    }
    EXPECT_THROW(throw ETestChild_DM(QStringLiteral("x")), rz::Exception);
}
