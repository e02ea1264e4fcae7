#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

namespace rz {

class DataSet;

/// A nested detail of a data packet: the name of its field in the master's
/// metadata and the dataset that holds its rows (not owned).
using NestedDataSet = QPair<QString, DataSet *>;

/// The XML data packet of a client dataset, as its files are written:
///
///     <DATAPACKET Version="2.0">
///       <METADATA><FIELDS>
///         <FIELD attrname="Id_Bien" fieldtype="i4"/>
///         <FIELD attrname="ValeurHT" fieldtype="fixed" WIDTH="18" DECIMALS="4"/>
///         <FIELD attrname="cldsAnnuite" fieldtype="nested"><FIELDS>...</FIELDS></FIELD>
///       </FIELDS></METADATA>
///       <ROWDATA>
///         <ROW Id_Bien="1" ValeurHT="1500.5">
///           <cldsAnnuite><ROWcldsAnnuite Id_Annuité="1" .../></cldsAnnuite>
///         </ROW>
///       </ROWDATA>
///     </DATAPACKET>
///
/// A value is an attribute of its row, absent for null: integers and
/// decimals with ".", Booleans TRUE/FALSE, dates yyyymmdd, date-times
/// yyyymmddThh:nn:sszzz, texts and memos as they are, blobs in base64. A
/// nested field's rows sit inside each master row.
class XmlDataPacket
{
public:
    /// Adds the rows of the packet \a xml to \a dataSet and those of its
    /// nested fields to the datasets \a details names, as rows read from
    /// storage (no change logged). A dataset that is not open takes the
    /// packet's fields and opens as an in-memory table; an open one takes
    /// the packet's values field by field (names compared without regard to
    /// case; a field the packet lacks is null, a packet field it lacks is
    /// left out). \a dataSet is left on its first row. Raises rz::Exception
    /// with a French message on a text that is no data packet, a packet
    /// without a nested field \a details names (before anything is loaded)
    /// or a value that does not fit its field.
    static void load(const QByteArray &xml, DataSet &dataSet, const QList<NestedDataSet> &details = {});
    /// The same from a file; a file that cannot be read raises rz::Exception
    /// "Impossible d'ouvrir le fichier '%s'".
    static void loadFromFile(const QString &path, DataSet &dataSet, const QList<NestedDataSet> &details = {});

    /// The packet of \a dataSet's visible rows, each with the rows the
    /// \a details show for it (the datasets move through their rows and come
    /// back to where they stood).
    static QByteArray save(DataSet &dataSet, const QList<NestedDataSet> &details = {});
    /// The same into a file, replaced; raises rz::Exception when it cannot be written.
    static void saveToFile(const QString &path, DataSet &dataSet, const QList<NestedDataSet> &details = {});
};

} // namespace rz
