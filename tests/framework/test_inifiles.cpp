/*
 * Exercises TZEPHIniFile, a store of sections and idents kept in a Windows-1252 text file, and
 * TBlobIniFile, which holds the same form in a text field. Names match without regard to case; the
 * file store writes them upper-cased with CR LF lines and a blank line after each section, on
 * Flush or when destroyed. A Flush rereads the file and merges it with the store's changes, so two
 * writers lose only what overlaps. Read and write failures ask Abort or Retry through a message
 * box; Abort raises EZEPHIniFile and keeps the pending changes.
 */
#include "framework/ZEPHBlobIniFile.h"
#include "framework/ZEPHInifiles.h"
#include "platform/core/MessageBox.h"
#include "tests/support/ThrowsWithMessage.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

/// The store with a short retry threshold, so failures ask at once.
class QuickIniFile : public TZEPHIniFile
{
public:
    // The failure tests rely on this: each scripts exactly as many box answers as the boxes it
    // expects.
    explicit QuickIniFile(const QString &fileName) : TZEPHIniFile(fileName) { SetRetryDelay(0); }
};

class IniFileTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // ASSERT_TRUE returns from this helper only; the calling test goes on, with the failure
    // recorded.
    static void writeBytes(const QString &fileName, const QByteArray &bytes)
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // An absent or unreadable file yields an empty array, so the comparison fails instead of the
    // test stopping.
    static QByteArray readBytes(const QString &fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Made for each test and removed with its content afterwards, so every case starts from an
    // empty folder.
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(IniFileTest, ReadsTheTextForm)
{
    const QString file = path(QStringLiteral("Riza.imp"));
    writeBytes(file, "avant=ignore\r\n"
                     "[profil]\r\n"
                     "key = value \r\n"
                     "Cle=Valeur!  \t\r\n"
                     "=ignore\r\n"
                     "SansEgal\n"
                     "[casse\r\n"
                     "Dup=1\r\n"
                     "Dup=2\r\n"
                     "Accent=\xe9t\xe9\r\n"
                     "B2=2\r\nB0=0\r\nBVide=\r\n"
                     "[Autre]\r\n"
                     "X=a=b\r\n");
    TZEPHIniFile ini(file);
    // Names are trimmed and compared without case; of the value only the trailing blanks go, so
    // the space after '=' stays.
    EXPECT_EQ(ini.ReadString(QStringLiteral("PROFIL"), QStringLiteral("KEY "), {}), QStringLiteral(" value"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Profil"), QStringLiteral("cle"), {}), QStringLiteral("Valeur!"));
    // A line without '=' counts as an ident with an empty value, so the default is not returned.
    EXPECT_EQ(ini.ReadString(QStringLiteral("profil"), QStringLiteral("sansegal"), QStringLiteral("def")), QString());
    // The unclosed '[casse' line opens no section, so both Dup lines stay in PROFIL and the first
    // one wins.
    EXPECT_EQ(ini.ReadString(QStringLiteral("profil"), QStringLiteral("dup"), {}), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("profil"), QStringLiteral("accent"), {}), QStringLiteral("été"));
    // Only the first '=' separates the name from the value.
    EXPECT_EQ(ini.ReadString(QStringLiteral("autre"), QStringLiteral("x"), {}), QStringLiteral("a=b"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("absent"), QStringLiteral("x"), QStringLiteral("def")),
              QStringLiteral("def"));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("profil"), QStringLiteral("B2"), false));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("profil"), QStringLiteral("B0"), true));
    // '0' reads false, '2' and an empty value true, whatever the default.
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("profil"), QStringLiteral("BVide"), false));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("profil"), QStringLiteral("B2"), 9), 2);
    // A value that is not a number gives the default.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("profil"), QStringLiteral("cle"), 9), 9);

    QStringList list;
    ini.ReadSections(list);
    // Section names come back upper-cased; neither the 'avant' line before any section nor
    // '[casse' adds one.
    EXPECT_EQ(list, QStringList({QStringLiteral("PROFIL"), QStringLiteral("AUTRE")}));
    ini.ReadSectionIdents(QStringLiteral("autre"), list);
    EXPECT_EQ(list, QStringList({QStringLiteral("X")}));
    EXPECT_FALSE(ini.Changed());
}

TEST_F(IniFileTest, WritesUpperCaseNamesInWindows1252WithCrLfAndCreatesTheFolder)
{
    const QString file = path(QStringLiteral("sous/dossier/Riza.exp"));
    {
        TZEPHIniFile ini(file);
        ini.WriteString(QStringLiteral("Profil"), QStringLiteral("Nom"), QStringLiteral("Société!"));
        ini.WriteInteger(QStringLiteral("profil"), QStringLiteral("Nb"), 12);
        ini.WriteBool(QStringLiteral("Vide"), QStringLiteral("x"), true);
        ini.EraseIdent(QStringLiteral("Vide"), QStringLiteral("x")); // a section left without idents is dropped
        // The value's CR and LF each become a space, giving 'a  [B]', so a value cannot start a
        // line or a section.
        ini.WriteString(QStringLiteral("Profil"), QStringLiteral("Texte"), QStringLiteral("a\r\n[B]"));
    } // written when the store goes
    // The Vide section is gone although it was written, and é is stored as one Windows-1252 byte.
    EXPECT_EQ(readBytes(file), QByteArray("[PROFIL]\r\nNOM=Soci\xe9t\xe9!\r\nNB=12\r\nTEXTE=a  [B]\r\n\r\n"));

    TZEPHIniFile again(file);
    EXPECT_EQ(again.ReadString(QStringLiteral("profil"), QStringLiteral("nom"), {}), QStringLiteral("Société!"));
    EXPECT_EQ(again.ReadInteger(QStringLiteral("PROFIL"), QStringLiteral("NB"), 0), 12);
}

// The profiles read back as written, a section or a value beginning with the
// characters that spell a byte-order mark in Windows-1252 included: the
// store is read in the encoding it is written in, and its file begins with
// a section's bracket.
TEST_F(IniFileTest, WhatItWritesReadsBackAsWritten)
{
    const QString file = path(QStringLiteral("Riza.imp"));
    for (const char *text : {"ÿþA1", "þÿA1", "ï»¿A1", "A1"}) {
        SCOPED_TRACE(text);
        // Removed each round so the store starts empty instead of merging with the previous text.
        QFile::remove(file);
        const QString value = QString::fromUtf8(text);
        {
            TZEPHIniFile ini(file);
            ini.WriteString(value, QStringLiteral("Field_1_OrgValue_1"), value);
        }
        TZEPHIniFile again(file);
        QStringList sections;
        again.ReadSections(sections);
        EXPECT_EQ(sections, QStringList{value}) << "upper-cased in ASCII letters only";
        EXPECT_EQ(again.ReadString(value, QStringLiteral("Field_1_OrgValue_1"), {}), value);
    }
}

TEST_F(IniFileTest, TwoWritersMergeBySection)
{
    const struct
    {
        const char *name;
        bool fullSections;
        const char *sectionOfA, *sectionOfB;
        QByteArray expected;
    } cases[] = {
        {"different sections both survive", true, "S1", "S2",
         "[S1]\r\nK=a\r\n\r\n[S2]\r\nK=b\r\n\r\n[S3]\r\nK=3\r\n\r\n"},
        {"same section: the last writer's whole section wins", true, "S1", "S1",
         "[S1]\r\nK=b\r\n\r\n[S2]\r\nK=2\r\n\r\n[S3]\r\nK=3\r\n\r\n"},
        {"same section ident by ident: both idents survive", false, "S1", "S1",
         "[S1]\r\nK=b\r\nONLYA=1\r\n\r\n[S2]\r\nK=2\r\n\r\n[S3]\r\nK=3\r\n\r\n"},
    };
    for (const auto &c : cases) {
        const QString file = path(QString::fromUtf8(c.name));
        writeBytes(file, "[S1]\r\nK=1\r\n\r\n[S2]\r\nK=2\r\n\r\n[S3]\r\nK=3\r\n\r\n");
        // Both stores read the file before either writes, so b knows nothing of a's K=a or ONLYA;
        // what survives depends only on how each Flush merges into the file as it then stands.
        TZEPHIniFile a(file), b(file);
        a.SetUpdtFullSect(c.fullSections);
        b.SetUpdtFullSect(c.fullSections);
        a.WriteString(QString::fromUtf8(c.sectionOfA), QStringLiteral("k"), QStringLiteral("a"));
        a.WriteString(QString::fromUtf8(c.sectionOfA), QStringLiteral("onlyA"), QStringLiteral("1"));
        // With different sections, a takes ONLYA back out, leaving K=a as its only change.
        if (QByteArray(c.sectionOfA) != c.sectionOfB)
            a.EraseIdent(QString::fromUtf8(c.sectionOfA), QStringLiteral("onlyA"));
        b.WriteString(QString::fromUtf8(c.sectionOfB), QStringLiteral("k"), QStringLiteral("b"));
        // a flushes first, so b's Flush meets a file already holding a's changes.
        EXPECT_TRUE(a.Flush());
        EXPECT_TRUE(b.Flush());
        EXPECT_EQ(readBytes(file), c.expected) << c.name;
    }
}

TEST_F(IniFileTest, AnUnchangedValueWritesNothing)
{
    const QString file = path(QStringLiteral("Riza.imp"));
    const QByteArray original = "[s]\nk=V\n"; // not even in the store's own form
    writeBytes(file, original);
    // An old modification time shows whether the store touched the file at all.
    const QDateTime old = QDateTime::currentDateTime().addDays(-2);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    {
        TZEPHIniFile ini(file);
        ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("V"));
        // Writing the default to an absent ident changes nothing, just as writing the value
        // already there.
        ini.WriteStringDef(QStringLiteral("S"), QStringLiteral("absent"), QStringLiteral("d"), QStringLiteral("d"));
        EXPECT_FALSE(ini.Changed());
    }
    EXPECT_EQ(readBytes(file), original);
    EXPECT_EQ(QFileInfo(file).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
}

TEST_F(IniFileTest, AbortOnReadKeepsTheChangesAndALaterFlushSucceeds)
{
    const QString file = path(QStringLiteral("Riza.imp"));
    QuickIniFile ini(file);
    ini.WriteString(QStringLiteral("P"), QStringLiteral("Nom"), QStringLiteral("Valeur!"));
    // Flush reads the file before writing, and a directory at its path makes that read fail.
    ASSERT_TRUE(QDir().mkdir(file)); // a directory in the way: the file cannot be read
    // The first box is answered Abort, so Flush raises instead of retrying.
    rz::ScriptedMessageBoxes boxes({rz::MessageButton::Abort});
    // The message carries the error's own number.
    ASSERT_TRUE(rz::test::throwsAs<EZEPHIniFile>(
        [&] { ini.Flush(); },
        [&file](const EZEPHIniFile &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Erreur E/S %1 sur le fichier '%2'").arg(e.ErrorIndex()).arg(file));
            EXPECT_NE(e.ErrorIndex(), 0);
        }));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).icon, rz::MessageIcon::Warning);
    EXPECT_EQ(boxes.shown().at(0).buttons, rz::MessageButton::Abort | rz::MessageButton::Retry);
    EXPECT_EQ(boxes.texts().at(0), QStringLiteral("Problème d'accès en lecture sur le fichier '%1'").arg(file));
    // After the abort the change is still pending and still readable from the store.
    EXPECT_TRUE(ini.Changed());
    EXPECT_EQ(ini.ReadString(QStringLiteral("p"), QStringLiteral("nom"), {}), QStringLiteral("Valeur!"));

    ASSERT_TRUE(QDir().rmdir(file));
    // With the path free again, the same store writes its kept change without asking.
    EXPECT_TRUE(ini.Flush());
    EXPECT_FALSE(ini.Changed());
    EXPECT_EQ(readBytes(file), QByteArray("[P]\r\nNOM=Valeur!\r\n\r\n"));
}

TEST_F(IniFileTest, AbortOnWriteKeepsTheChangesThenRetrySucceeds)
{
    // The file's folder cannot be created while a plain file holds its name.
    const QString blocker = path(QStringLiteral("profils"));
    const QString file = blocker + QStringLiteral("/Riza.exp");
    // A plain file named like the folder makes creating the folder, and so the write, fail.
    writeBytes(blocker, "x");
    QuickIniFile ini(file);
    ini.WriteString(QStringLiteral("P"), QStringLiteral("K"), QStringLiteral("1"));
    {
        rz::ScriptedMessageBoxes boxes({rz::MessageButton::Abort});
        EXPECT_THROW(ini.Flush(), EZEPHIniFile);
        EXPECT_EQ(boxes.texts(),
                  QStringList(QStringLiteral("Problème d'accès en écriture sur le fichier '%1'").arg(file)));
        EXPECT_TRUE(ini.Changed());
    }
    // Added after the abort; the next Flush writes it together with the kept K=1.
    ini.WriteString(QStringLiteral("P"), QStringLiteral("K2"), QStringLiteral("2"));
    {
        // The user frees the place, then answers Retry.
        rz::ScriptedMessageBoxes boxes({rz::MessageButton::Retry});
        // The callback removes the blocker before Retry is returned, so the retried write can
        // create the folder.
        boxes.onShow = [&](const rz::MessageRequest &) { QFile::remove(blocker); };
        EXPECT_TRUE(ini.Flush());
        EXPECT_EQ(boxes.shown().size(), 1);
    }
    EXPECT_EQ(readBytes(file), QByteArray("[P]\r\nK=1\r\nK2=2\r\n\r\n"));
}

TEST_F(IniFileTest, EditsTable)
{
    const QString file = path(QStringLiteral("edits.ini"));
    writeBytes(file, "[A]\r\nX=1\r\nY=2\r\n\r\n[B]\r\nZ=3\r\n\r\n");
    TZEPHIniFile ini(file);
    QStringList list;

    // An integer equal to its default is erased rather than written, so the read falls back to 7.
    ini.WriteIntegerDef(QStringLiteral("a"), QStringLiteral("x"), 0, 0); // equal to the default: erased
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("a"), QStringLiteral("x"), 7), 7);
    ini.WriteBoolDef(QStringLiteral("a"), QStringLiteral("w"), true, false);
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("a"), QStringLiteral("w"), false));

    // Renaming moves the idents, and the old name no longer exists.
    ini.RenameSection(QStringLiteral("b"), QStringLiteral("c"));
    EXPECT_FALSE(ini.isSectionExist(QStringLiteral("B")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("c"), QStringLiteral("z"), {}), QStringLiteral("3"));
    // The first name receives the copy: D gets Z=3 and C keeps it.
    ini.CopySection(QStringLiteral("d"), QStringLiteral("c"));

    // A profile saved again: the section erased, then written anew.
    ini.EraseSection(QStringLiteral("A"));
    EXPECT_FALSE(ini.isSectionExist(QStringLiteral("a")));
    ini.WriteString(QStringLiteral("A"), QStringLiteral("Y"), QStringLiteral("new"));
    ini.ReadSections(list);
    EXPECT_EQ(list, QStringList({QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D")}));
    ini.ReadSectionIdents(QStringLiteral("a"), list);
    EXPECT_EQ(list, QStringList(QStringLiteral("Y")));

    EXPECT_TRUE(ini.Flush());
    // The erased X and the old Y of A are gone; each section ends with a blank line.
    EXPECT_EQ(readBytes(file), QByteArray("[A]\r\nY=new\r\n\r\n[C]\r\nZ=3\r\n\r\n[D]\r\nZ=3\r\n\r\n"));
}

TEST_F(IniFileTest, NoFileNameRaises)
{
    // The empty name is accepted when the store is built; the first read raises.
    TZEPHIniFile ini{QString()};
    ASSERT_TRUE(rz::test::throwsWithMessage<EZEPHIniFile>(
        [&] { ini.ReadString(QStringLiteral("a"), QStringLiteral("b"), {}); },
        QStringLiteral("Nom de fichier non renseigné!"), [](const EZEPHIniFile &e) { EXPECT_EQ(e.ErrorIndex(), -1); }));
}

namespace {

// Stands for the text field: keeps the text, answers whether it may change, and counts setModified
// calls.
class FakeTextField : public rz::IniTextField
{
public:
    QString text() const override { return m_text; }
    void setText(const QString &text) override { m_text = text; }
    bool canModify() const override { return m_canModify; }
    void setModified() override { ++m_modifiedCalls; }

    QString m_text;
    bool m_canModify = true;
    int m_modifiedCalls = 0;
};

} // namespace

TEST(TBlobIniFile, LoadsWritesAndSaves)
{
    FakeTextField field;
    // A comment line, blanks around the name and value, and mixed-case names as written.
    field.m_text = QStringLiteral("; commentaire\r\n[Form]\r\n Width = 640 \r\n\r\n[VisibleCols]\r\nCode=80\r\n");
    TBlobIniFile ini(&field);
    ini.LoadValues();
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("form"), QStringLiteral("WIDTH"), 0), 640);
    EXPECT_EQ(ini.ReadSection(QStringLiteral("visiblecols")), QStringList(QStringLiteral("Code")));

    ini.WriteInteger(QStringLiteral("FORM"), QStringLiteral("height"), 480);
    // Any write marks the store modified and, the field being changeable, tells the field too.
    EXPECT_TRUE(ini.Modified());
    EXPECT_GT(field.m_modifiedCalls, 0);
    ini.EraseSection(QStringLiteral("visiblecols"));
    const rz::DateTime date = rz::DateTime::encodeDate(2024, 2, 29);
    ini.WriteDate(QStringLiteral("Dates"), QStringLiteral("Jour"), date);
    EXPECT_EQ(ini.ReadDate(QStringLiteral("dates"), QStringLiteral("jour"), rz::DateTime()), date);
    ini.EraseSection(QStringLiteral("Dates"));
    ini.SaveValues();
    EXPECT_FALSE(ini.Modified());
    // The comment and the erased sections are gone and blanks are trimmed; names keep their case,
    // unlike in the file store, and a write through 'FORM' lands in Form; lines end CR LF and the
    // section ends with a blank line.
    EXPECT_EQ(field.m_text, QStringLiteral("[Form]\r\nWidth=640\r\nheight=480\r\n\r\n"));
}

TEST(TBlobIniFile, ReadOnlyDatasetIsLeftAlone)
{
    FakeTextField field;
    field.m_text = QStringLiteral("[A]\r\nX=1\r\n");
    field.m_canModify = false;
    TBlobIniFile ini(&field);
    ini.LoadValues();
    ini.WriteString(QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("2"));
    EXPECT_TRUE(ini.Modified());
    // The field refuses changes, so the store never tells it that it is modified.
    EXPECT_EQ(field.m_modifiedCalls, 0);
    ini.SaveValues();
    EXPECT_FALSE(ini.Modified());
    // SaveValues clears Modified but leaves the field's text as it was.
    EXPECT_EQ(field.m_text, QStringLiteral("[A]\r\nX=1\r\n"));
}
