#pragma once

#include "framework/ZEPHException.h"

/// Errors of the asset module and of its depreciation engine.
ZEPH_DECLARE_EXCEPTION(EVazor_DM, EZEPHException);
