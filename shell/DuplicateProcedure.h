#pragma once

#include <QtCore/QString>

namespace rz {

class ProcedureRegistry;

/// What IM_spDuplicateVazor answers in Status.
enum DuplicateStatus {
    DuplicateDone = 0,          ///< the copies are written
    DuplicateCodeExists = 1,    ///< a target code is taken (case ignored), or given twice by the mask
    DuplicateSourceMissing = 2, ///< no asset has the identifier IdSrc
    DuplicateCodeTooLong = 3,   ///< a target code is longer than the Code column
    DuplicateBadCount = 4,      ///< Count outside 1 to DuplicateMaxCount
};

/// The most clones one call makes.
inline constexpr int DuplicateMaxCount = 100;

/// The number of new assets a call writes for \a count clones: with
/// \a includeSrc the source is the first clone and is not copied. The new
/// assets take consecutive identifiers from FirstIdBien.
int duplicateCopyCount(int count, bool includeSrc);

/// \a mask with every "%N" replaced by \a number; with \a padded, the number
/// takes leading zeros up to the length that \a mskCompletion (10 raised to
/// that length; 1 or less: no padding) gives. A longer number is never cut.
QString duplicateTarget(const QString &mask, int number, bool padded, int mskCompletion);

/// Adds IM_spDuplicateVazor (IdSrc, IdParent, FirstNum, IncludeSrc, Count,
/// CodeCompletion, LibCompletion, MskCompletion, Code, Libelle; FirstIdBien
/// and Status in/out) to \a registry.
///
/// Clone k (k from 0 to Count - 1) is numbered FirstNum + k; its code and
/// label come from the masks Code and Libelle (duplicateTarget, the label cut
/// to the width of Intitulé). With IncludeSrc the source is clone 0: it takes
/// the first number's code and label (its active entries relabelled), and
/// the copies are clones 1 to Count - 1. Each copy is the source's asset row
/// with its annuities, revaluations, provisions, current analytic
/// distribution and active entries, under new identifiers from the folder's
/// counters: the assets on one block of consecutive identifiers reserved at
/// once, FirstIdBien being the first. References follow their copies (an
/// entry to the copied annuity, revaluation or provision); the entries are
/// new ones (to transfer, never transferred, not reversed, new vouchers,
/// labels rebuilt from the copy's code and label). With an IdParent other
/// than 0, copy j of a component goes under the asset IdParent + j (the
/// composite's copies, from the composite's FirstIdBien); without, it keeps
/// the source's parent.
///
/// Every check comes before any write: a failure leaves the folder as it was
/// and answers its DuplicateStatus. Runs inside the caller's transaction,
/// or in one of its own.
void registerDuplicateProcedure(ProcedureRegistry &registry);

} // namespace rz
