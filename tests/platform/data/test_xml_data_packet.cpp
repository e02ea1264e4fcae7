// The client dataset's XML data packet: a master row with nested detail
// rows, read into open or closed datasets and written back.
#include "platform/core/Exception.h"
#include "platform/data/DataSet.h"
#include "platform/data/XmlDataPacket.h"
#include "tests/support/ThrowsWithMessage.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace rz;

namespace {

const char *const Packet = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<DATAPACKET Version="2.0">
  <METADATA>
    <FIELDS>
      <FIELD attrname="Id_Bien" fieldtype="i4" required="true"/>
      <FIELD attrname="Intitulé" fieldtype="string" WIDTH="80"/>
      <FIELD attrname="ValeurHT" fieldtype="fixed" WIDTH="13" DECIMALS="3"/>
      <FIELD attrname="DateAcquisition" fieldtype="dateTime"/>
      <FIELD attrname="Dérogatoire" fieldtype="boolean"/>
      <FIELD attrname="Note" fieldtype="bin.hex" SUBTYPE="Text"/>
      <FIELD attrname="cldsAnnuite" fieldtype="nested">
        <FIELDS>
          <FIELD attrname="Id_Annuité" fieldtype="i4"/>
          <FIELD attrname="Id_Bien" fieldtype="i4"/>
          <FIELD attrname="DébutEx" fieldtype="date"/>
          <FIELD attrname="DuréeComptable" fieldtype="r8"/>
        </FIELDS>
        <PARAMS/>
      </FIELD>
    </FIELDS>
    <PARAMS/>
  </METADATA>
  <ROWDATA>
    <ROW RowState="4" Id_Bien="7" Intitulé="Presse &amp; outillage" ValeurHT="12345.678" DateAcquisition="20240415T10:30:00000" Dérogatoire="TRUE" Note="ligne 1&#10;ligne 2">
      <cldsAnnuite>
        <ROWcldsAnnuite Id_Annuité="1" Id_Bien="7" DébutEx="20240101" DuréeComptable="8.5333"/>
        <ROWcldsAnnuite Id_Annuité="2" Id_Bien="7" DébutEx="20250101" DuréeComptable="12"/>
      </cldsAnnuite>
    </ROW>
  </ROWDATA>
</DATAPACKET>
)";

TEST(XmlDataPacket, ClosedDatasetsTakeThePacketFieldsAndRows)
{
    DataSet main;
    DataSet annuities;
    XmlDataPacket::load(QByteArray(Packet), main, {{QStringLiteral("cldsAnnuite"), &annuities}});
    ASSERT_EQ(main.recordCount(), 1);
    EXPECT_EQ(main.fieldByName(QStringLiteral("Id_Bien")).asInteger(), 7);
    EXPECT_TRUE(main.fieldByName(QStringLiteral("Id_Bien")).isRequired());
    EXPECT_EQ(main.fieldByName(QStringLiteral("intitulé")).asString(), QStringLiteral("Presse & outillage"));
    EXPECT_EQ(main.fieldByName(QStringLiteral("Intitulé")).size(), 80);
    EXPECT_EQ(main.fieldByName(QStringLiteral("ValeurHT")).asCurrency(), Currency::parse(QStringLiteral("12345.678")));
    EXPECT_EQ(main.fieldByName(QStringLiteral("DateAcquisition")).asDateTime(),
              DateTime::encodeDateTime(2024, 4, 15, 10, 30, 0));
    EXPECT_TRUE(main.fieldByName(QStringLiteral("Dérogatoire")).asBoolean());
    EXPECT_EQ(main.fieldByName(QStringLiteral("Note")).asString(), QStringLiteral("ligne 1\nligne 2"));
    EXPECT_EQ(main.changeCount(), 0); // rows as read, nothing to save
    ASSERT_EQ(annuities.recordCount(), 2);
    annuities.last();
    EXPECT_EQ(annuities.fieldByName(QStringLiteral("DébutEx")).asDateTime(), DateTime::encodeDate(2025, 1, 1));
    EXPECT_EQ(annuities.fieldByName(QStringLiteral("DuréeComptable")).asFloat(), 12.0);
}

TEST(XmlDataPacket, OpenDatasetsTakeTheValuesOfTheirOwnFields)
{
    DataSet main;
    main.addField(QStringLiteral("Id_Bien"), FieldType::Integer);
    main.addField(QStringLiteral("ValeurHT"), FieldType::Currency);
    main.addField(QStringLiteral("Code"), FieldType::String, 20); // not in the packet: null
    main.open();
    DataSet annuities;
    annuities.addField(QStringLiteral("Id_Annuité"), FieldType::Integer);
    annuities.addField(QStringLiteral("Id_Bien"), FieldType::Integer);
    annuities.addField(QStringLiteral("DuréeComptable"), FieldType::Currency); // converted
    annuities.setMaster(&main, QStringLiteral("Id_Bien"), QStringLiteral("Id_Bien"));
    annuities.open();
    XmlDataPacket::load(QByteArray(Packet), main, {{QStringLiteral("CLDSANNUITE"), &annuities}});
    EXPECT_EQ(main.fieldCount(), 3);
    EXPECT_TRUE(main.fieldByName(QStringLiteral("Code")).isNull());
    EXPECT_EQ(main.fieldByName(QStringLiteral("ValeurHT")).asCurrency(), Currency::parse(QStringLiteral("12345.678")));
    // The detail follows its master: the rows of the master's row show.
    ASSERT_EQ(annuities.recordCount(), 2);
    EXPECT_EQ(annuities.fieldByName(QStringLiteral("DuréeComptable")).asCurrency(),
              Currency::parse(QStringLiteral("8.5333")));
}

TEST(XmlDataPacket, WrittenPacketReadsBackTheSame)
{
    DataSet main;
    DataSet annuities;
    XmlDataPacket::load(QByteArray(Packet), main, {{QStringLiteral("cldsAnnuite"), &annuities}});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("copie.xml"));
    XmlDataPacket::saveToFile(path, main, {{QStringLiteral("cldsAnnuite"), &annuities}});

    DataSet main2;
    DataSet annuities2;
    XmlDataPacket::loadFromFile(path, main2, {{QStringLiteral("cldsAnnuite"), &annuities2}});
    ASSERT_EQ(main2.fieldCount(), main.fieldCount());
    for (int i = 0; i < main.fieldCount(); ++i) {
        EXPECT_EQ(main2.field(i).fieldName(), main.field(i).fieldName());
        EXPECT_EQ(main2.field(i).dataType(), main.field(i).dataType()) << i;
        EXPECT_EQ(main2.field(i).value(), main.field(i).value()) << main.field(i).fieldName().toStdString();
    }
    ASSERT_EQ(annuities2.recordCount(), 2);
    EXPECT_EQ(annuities2.fieldByName(QStringLiteral("DuréeComptable")).asFloat(), 8.5333);
}

TEST(XmlDataPacket, ADateTimeBeforeTheEpochKeepsItsTime)
{
    // Before 30/12/1899 the time still counts forward from the start of the day.
    const QByteArray xml("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"Quand\" fieldtype=\"dateTime\"/>"
                         "</FIELDS></METADATA><ROWDATA><ROW Quand=\"18990101T06:00:00000\"/></ROWDATA></DATAPACKET>");
    DataSet ds;
    XmlDataPacket::load(xml, ds);
    const DateTime expected = DateTime::encodeDateTime(1899, 1, 1, 6, 0, 0);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Quand")).asDateTime(), expected);
    DataSet copy;
    XmlDataPacket::load(XmlDataPacket::save(ds), copy);
    EXPECT_EQ(copy.fieldByName(QStringLiteral("Quand")).asDateTime(), expected);
}

TEST(XmlDataPacket, FaultsAreReportedInFrench)
{
    struct Case
    {
        const char *xml;
        const char *message;
    };
    const Case cases[] = {
        {"<other/>", "l'élément DATAPACKET manque"},
        {"<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"weird\"/></FIELDS></METADATA></DATAPACKET>",
         "le champ 'A' a un type inconnu 'weird'"},
        {"<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS></METADATA>"
         "<ROWDATA><ROW A=\"douze\"/></ROWDATA></DATAPACKET>",
         "la valeur 'douze' du champ 'A' ne convient pas à son type"},
        {"<DATAPACKET><ROWDATA><ROW", nullptr},
    };
    for (const Case &c : cases) {
        DataSet ds;
        try {
            XmlDataPacket::load(QByteArray(c.xml), ds);
            ADD_FAILURE() << c.xml;
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Paquet de données XML incorrect : "))) << c.xml;
            if (c.message) {
                EXPECT_TRUE(e.message().endsWith(QString::fromUtf8(c.message))) << e.message().toStdString();
            }
        }
    }
    DataSet ds;
    EXPECT_THROW(XmlDataPacket::loadFromFile(QStringLiteral("/nonexistent/immodefault.xml"), ds), Exception);
}

TEST(XmlDataPacket, APacketWithoutANamedNestedFieldIsRefusedBeforeLoading)
{
    // The detail would stay closed and fail at the next save instead.
    const QByteArray withoutDetail("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"Id_Bien\" fieldtype=\"i4\"/>"
                                   "</FIELDS></METADATA><ROWDATA><ROW Id_Bien=\"7\"/></ROWDATA></DATAPACKET>");
    DataSet main;
    DataSet annuities;
    EXPECT_TRUE(test::throwsWithMessage<Exception>(
        [&] {
            XmlDataPacket::load(withoutDetail, main, {{QStringLiteral("cldsAnnuite"), &annuities}});
        },
        QStringLiteral("Paquet de données XML incorrect : le champ imbriqué 'cldsAnnuite' manque")));
    EXPECT_FALSE(main.isActive());
    EXPECT_FALSE(annuities.isActive());

    // A nested field of a nested field is found at its depth.
    const QByteArray deeper(
        "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"Id_Bien\" fieldtype=\"i4\"/>"
        "<FIELD attrname=\"cldsAnnuite\" fieldtype=\"nested\"><FIELDS>"
        "<FIELD attrname=\"Id_Annuité\" fieldtype=\"i4\"/>"
        "<FIELD attrname=\"cldsDot\" fieldtype=\"nested\"><FIELDS>"
        "<FIELD attrname=\"Montant\" fieldtype=\"fixed\"/></FIELDS></FIELD>"
        "</FIELDS></FIELD></FIELDS></METADATA><ROWDATA><ROW Id_Bien=\"7\"/></ROWDATA></DATAPACKET>");
    DataSet dots;
    XmlDataPacket::load(deeper, main,
                        {{QStringLiteral("cldsAnnuite"), &annuities}, {QStringLiteral("cldsDot"), &dots}});
    EXPECT_EQ(main.recordCount(), 1);
    EXPECT_TRUE(annuities.isActive());
    EXPECT_TRUE(dots.isActive());
}

} // namespace
