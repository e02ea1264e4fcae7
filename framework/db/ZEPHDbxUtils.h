#pragma once

#include "framework/ZEPHException.h"

#include <QtCore/QString>

namespace rz {
class StoredProc;
}

ZEPH_DECLARE_EXCEPTION(EZEPHDbxUtils, EZEPHException);

/// A new identifier from the folder's identifier procedure. \a StoredProc is
/// the data module's procedure object bound to IM_spIncID (parameters
/// "RETURN_VALUE", "ObjectName", "Ident"); when \a TableName is not empty it
/// goes into "ObjectName". Returns "Ident" after the execution. A null
/// \a StoredProc raises EZEPHDbxUtils (programming error); errors of the
/// procedure itself propagate unchanged.
int GetNextID(rz::StoredProc *StoredProc, const QString &TableName);
