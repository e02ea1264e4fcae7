#pragma once

#include <QtCore/QFlags>

/// The two plans of an asset: accounting and tax.
enum TDotType { dtComptable, dtFiscale };

/// State of a financial year (or of a journal period).
enum TExeState { esNotClosed = 0x1, esClosed = 0x2, esNotOpen = 0x4 };
Q_DECLARE_FLAGS(TExeStates, TExeState)
Q_DECLARE_OPERATORS_FOR_FLAGS(TExeStates)
