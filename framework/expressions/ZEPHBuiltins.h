#pragma once

#include "framework/expressions/ZEPHEval.h"

// The system variables and the built-in functions that every evaluator
// registers before any user name, in this order. The items of the operator
// words and of the names that are also system variables compute nothing:
// they exist to be listed, with their descriptions, in the function picker.

/// Declares a system variable class.
#define ZEPH_DECLARE_SYSTEM_VAR(Class)                                                                                 \
    class Class final : public TZEPHVarsItem                                                                           \
    {                                                                                                                  \
    public:                                                                                                            \
        Class();                                                                                                       \
        void GetValue(ZEPHValue &Result) const override;                                                               \
    }

/// Declares a built-in function class that computes its result.
#define ZEPH_DECLARE_BUILTIN(Class)                                                                                    \
    class Class final : public TZEPHFunctionsItem                                                                      \
    {                                                                                                                  \
    public:                                                                                                            \
        Class();                                                                                                       \
        void GetValue(const ZEPHArg &p1, const ZEPHArg &p2, const ZEPHArg &p3, ZEPHValue &Result) const override;      \
    }

/// Declares a built-in function class that is only listed.
#define ZEPH_DECLARE_LISTED(Class)                                                                                     \
    class Class final : public TZEPHFunctionsItem                                                                      \
    {                                                                                                                  \
    public:                                                                                                            \
        Class();                                                                                                       \
    }

ZEPH_DECLARE_SYSTEM_VAR(TZEPHVarItemDate);
ZEPH_DECLARE_SYSTEM_VAR(TZEPHVarItemTime);
ZEPH_DECLARE_SYSTEM_VAR(TZEPHVarItemTRUE);
ZEPH_DECLARE_SYSTEM_VAR(TZEPHVarItemFALSE);

ZEPH_DECLARE_BUILTIN(TZEPHFunctionDAYOF);
ZEPH_DECLARE_BUILTIN(TZEPHFunctionFORMATDATETIME);
ZEPH_DECLARE_BUILTIN(TZEPHFunctionFORMATFLOAT);
ZEPH_DECLARE_BUILTIN(TZEPHFunctionFORMATTEXT);
ZEPH_DECLARE_BUILTIN(TZEPHFunctionLENGTH);
ZEPH_DECLARE_BUILTIN(TZEPHFunctionLOWERCASE);
ZEPH_DECLARE_BUILTIN(TZEPHFunctionMONTHOF);
ZEPH_DECLARE_BUILTIN(TZEPHFunctionNAMECASE);
ZEPH_DECLARE_BUILTIN(TZEPHFunctionSTRTODATE);
ZEPH_DECLARE_BUILTIN(TZEPHFunctionSTRTOTIME);
ZEPH_DECLARE_BUILTIN(TZEPHFunctionTRIM);
ZEPH_DECLARE_BUILTIN(TZEPHFunctionUPPERCASE);
ZEPH_DECLARE_BUILTIN(TZEPHFunctionYEAROF);
ZEPH_DECLARE_BUILTIN(TZEPHFunctionMAXNUM);
ZEPH_DECLARE_BUILTIN(TZEPHFunctionMINNUM);
ZEPH_DECLARE_BUILTIN(TZEPHFunctionPOS);
ZEPH_DECLARE_LISTED(TZEPHFunctionDATE);
ZEPH_DECLARE_LISTED(TZEPHFunctionTIME);
ZEPH_DECLARE_BUILTIN(TZEPHFunctionWIDEDATE);
ZEPH_DECLARE_BUILTIN(TZEPHFunctionARR);
ZEPH_DECLARE_BUILTIN(TZEPHFunctionIF);
ZEPH_DECLARE_BUILTIN(TZEPHFunctionCOPY);
ZEPH_DECLARE_LISTED(TZEPHFunctionMOD);
ZEPH_DECLARE_LISTED(TZEPHFunctionSTR);
ZEPH_DECLARE_LISTED(TZEPHFunctionNOT);
ZEPH_DECLARE_LISTED(TZEPHFunctionAND);
ZEPH_DECLARE_LISTED(TZEPHFunctionOR);
ZEPH_DECLARE_LISTED(TZEPHFunctionROUND);
ZEPH_DECLARE_LISTED(TZEPHFunctionFRAC);
ZEPH_DECLARE_LISTED(TZEPHFunctionINT);
ZEPH_DECLARE_LISTED(TZEPHFunctionTRUE);
ZEPH_DECLARE_LISTED(TZEPHFunctionFALSE);
ZEPH_DECLARE_BUILTIN(TZEPHFunctionABS);
ZEPH_DECLARE_BUILTIN(TZEPHFunctionSIGN);

/// DATE, TIME, TRUE, FALSE.
void RegisterZEPHSystemVars(TZEPHVarsList &list);
/// The 34 built-in functions in their order.
void RegisterZEPHBuiltinFunctions(TZEPHFunctionsList &list);
