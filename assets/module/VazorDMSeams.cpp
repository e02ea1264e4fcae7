#include "assets/module/VazorDM.h"

// The operations whose real bodies live in their own files as they are
// built; until then each does the least that keeps the module coherent.

void TVazor_DM::CheckStates(bool bForInsert, bool bForced)
{
    // Entry states are not computed yet: no field is locked by them.
    (void)bForInsert;
    (void)bForced;
}

void TVazor_DM::CheckEcrState(TEcrType et, bool bForInsert)
{
    (void)et;
    (void)bForInsert;
}

void TVazor_DM::MarkEcrsToTransfer(TEcrType et, rz::DateTime from)
{
    (void)et;
    (void)from;
}

void TVazor_DM::KVUpdateEcr(TEcrType et, rz::DateTime upBound)
{
    (void)et;
    (void)upBound;
}

void TVazor_DM::KVDeleteEcr() {}

void TVazor_DM::PurgeAnaRepart() {}

bool TVazor_DM::DatesDotIntermLoaded() const
{
    return true;
}

QList<rz::DateTime> TVazor_DM::OpenDatesDotInterm() const
{
    return {};
}

rz::DateTime TVazor_DM::CurrentDateDotInterm() const
{
    return {};
}

void TVazor_DM::SetCurrentDateDotInterm(rz::DateTime date)
{
    (void)date;
}

void TVazor_DM::LoadDatesDotInterm() {}
