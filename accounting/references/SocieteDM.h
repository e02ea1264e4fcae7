#pragma once

#include "accounting/records/RecordEditModule.h"

ZEPH_DECLARE_EXCEPTION(ESociete_DM, EZEPHException);

/// The company of an independent folder: the single row of IM_Sociétés
/// (name, legal identifiers, head-office address), every column edited
/// through the record editing pattern. Rows are never added or deleted one
/// by one: a folder is created without its company, and the first edit of
/// the empty table creates the row. A saved change tells the windows that
/// the company changed (lookup code 19).
class TSociete_DM : public rz::RecordEditModule
{
    Q_OBJECT
public:
    static constexpr int LookupCode = 19;

    /// Does NOT take ownership of \a globals. Opens the company.
    explicit TSociete_DM(TGlobalDataModule &globals, QObject *parent = nullptr);

    /// "Modifier la société": edits the company, or creates it (its key from
    /// IM_spIncID) while the table is empty.
    void EditSociete();

protected:
    void SetupFields(rz::DataSet &dataSet) override;
};

/// The company of an integrated folder: the accounting's (IMVkv_INFOSOCIETE),
/// shown read-only; it is changed in the accounting.
class TSocieteKV_DM : public rz::RecordEditModule
{
    Q_OBJECT
public:
    /// Does NOT take ownership of \a globals. Opens the accounting's company.
    explicit TSocieteKV_DM(TGlobalDataModule &globals, QObject *parent = nullptr);
};
