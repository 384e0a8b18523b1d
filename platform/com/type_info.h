// ITypeInfo: the description of an automation interface (its members, their
// dispatch ids, kinds, parameter and result types), the part of it that
// script hosts and the type-information invoke read.
#pragma once

#include "platform/com/dispatch.h"

enum TYPEKIND : int32_t {
  TKIND_ENUM = 0,
  TKIND_RECORD = 1,
  TKIND_MODULE = 2,
  TKIND_INTERFACE = 3,
  TKIND_DISPATCH = 4,
  TKIND_COCLASS = 5,
  TKIND_ALIAS = 6,
  TKIND_UNION = 7,
};

enum FUNCKIND : int32_t { FUNC_VIRTUAL = 0, FUNC_PUREVIRTUAL = 1, FUNC_NONVIRTUAL = 2, FUNC_STATIC = 3, FUNC_DISPATCH = 4 };
enum CALLCONV : int32_t { CC_CDECL = 1, CC_STDCALL = 4 };

// What a member is: the same bits as the DISPATCH_ flags of Invoke.
using INVOKEKIND = int32_t;
constexpr INVOKEKIND INVOKE_FUNC = 1;
constexpr INVOKEKIND INVOKE_PROPERTYGET = 2;
constexpr INVOKEKIND INVOKE_PROPERTYPUT = 4;
constexpr INVOKEKIND INVOKE_PROPERTYPUTREF = 8;

// Parameter flags.
constexpr USHORT PARAMFLAG_NONE = 0;
constexpr USHORT PARAMFLAG_FIN = 0x1;
constexpr USHORT PARAMFLAG_FOUT = 0x2;
constexpr USHORT PARAMFLAG_FRETVAL = 0x8;
constexpr USHORT PARAMFLAG_FOPT = 0x10;
constexpr USHORT PARAMFLAG_FHASDEFAULT = 0x20;

// Interface flags.
constexpr WORD TYPEFLAG_FDUAL = 0x40;
constexpr WORD TYPEFLAG_FDISPATCHABLE = 0x1000;

// A type: a VARIANT type, or VT_PTR with the type pointed to in lptdesc.
struct TYPEDESC {
  const TYPEDESC* lptdesc = nullptr;
  VARTYPE vt = VT_EMPTY;
};

// A parameter's flags and, with PARAMFLAG_FHASDEFAULT, its default value.
struct PARAMDESC {
  VARIANT varDefaultValue{};
  USHORT wParamFlags = PARAMFLAG_NONE;
};

struct ELEMDESC {
  TYPEDESC tdesc;
  PARAMDESC paramdesc;
};

// One member as its interface's dispatch view shows it: the parameters a
// caller passes (a result parameter is the member's own type).
struct FUNCDESC {
  MEMBERID memid = MEMBERID_NIL;
  FUNCKIND funckind = FUNC_DISPATCH;
  INVOKEKIND invkind = INVOKE_FUNC;
  CALLCONV callconv = CC_STDCALL;
  SHORT cParams = 0;
  SHORT cParamsOpt = 0;  // -1: the last parameter takes any number of arguments
  SHORT oVft = 0;
  SHORT cScodes = 0;
  ELEMDESC elemdescFunc;  // the result (VT_VOID when none)
  const ELEMDESC* lprgelemdescParam = nullptr;
  WORD wFuncFlags = 0;
};

struct TYPEATTR {
  GUID guid;
  LCID lcid = 0;
  MEMBERID memidConstructor = MEMBERID_NIL;
  MEMBERID memidDestructor = MEMBERID_NIL;
  ULONG cbSizeInstance = 0;
  TYPEKIND typekind = TKIND_DISPATCH;
  WORD cFuncs = 0;
  WORD cVars = 0;
  WORD cImplTypes = 0;
  WORD cbSizeVft = 0;
  WORD wTypeFlags = 0;
  WORD wMajorVerNum = 1;
  WORD wMinorVerNum = 0;
};

// The members of ITypeInfo that callers here use.
struct ITypeInfo : IUnknown {
  static constexpr GUID kIid = {0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // The interface's identifier, kind, flags and member count; given back
  // with ReleaseTypeAttr.
  virtual HRESULT GetTypeAttr(TYPEATTR** attr) = 0;
  virtual void ReleaseTypeAttr(TYPEATTR* attr) = 0;
  // Member number `index` (0 .. cFuncs-1); TYPE_E_ELEMENTNOTFOUND past
  // the last. Given back with ReleaseFuncDesc.
  virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** desc) = 0;
  virtual void ReleaseFuncDesc(FUNCDESC* desc) = 0;
  // The member's name, then its parameters' names, at most `max` of them;
  // each a new BSTR the caller frees.
  virtual HRESULT GetNames(MEMBERID id, BSTR* names, UINT max, UINT* count) = 0;
  // As IDispatch::GetIDsOfNames.
  virtual HRESULT GetIDsOfNames(const char16_t* const* names, UINT count, MEMBERID* ids) = 0;
  // Calls a member on `instance`, an object of this interface.
  virtual HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* excep, UINT* argErr) = 0;
  // The member's name (MEMBERID_NIL: the interface's); any output may be null.
  virtual HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext, BSTR* helpFile) = 0;
};
