#pragma once

#include "framework/ZEPHException.h"

/// Errors of the asset module and of its depreciation engine.
ZEPH_DECLARE_EXCEPTION(EVazor_DM, EZEPHException);

namespace rz {

class Field;

/// An error about one field of the asset module: the exception carries the
/// field (not owned), so that the card can focus the control bound to it.
inline EVazor_DM fieldError(const QString &message, Field &field, int errorIndex = 0)
{
    return EVazor_DM(message, errorIndex, false, &field);
}

/// The field an error of the asset module is about; nullptr when it names none.
inline Field *failingField(const EVazor_DM &error)
{
    return static_cast<Field *>(error.Data());
}

} // namespace rz
