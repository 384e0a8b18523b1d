// An automation object that records what reaches it: the names looked up,
// and each call's member, flags, named-argument ids and arguments (as they
// lie in the argument array). Objects it hands out record into the same
// journal, which also counts the objects alive, so a test sees every
// reference given back.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/win/text.h"

namespace cf::test {

// One argument as it lay in the array: its type, and its value (an object
// is kept only as whether it was null: a copy would hold it).
struct RecordedArg {
  VARTYPE vt = VT_EMPTY;
  Variant value;
  bool nonNullObject = false;
  const VARIANT* Get() const { return value.Get(); }
};

struct RecordedCall {
  std::u16string object;  // the name of the object called
  std::u16string member;
  WORD flags = 0;
  std::vector<DISPID> namedIds;
  std::vector<RecordedArg> args;  // as in rgvarg: the last argument first
  LCID lcid = 0;
};

class RecordingDispatch;

struct RecordingJournal {
  std::vector<std::vector<std::u16string>> lookups;  // each GetIDsOfNames: the names
  std::vector<LCID> lookupLocales;
  std::vector<RecordedCall> calls;
  int alive = 0;
  // Members (by name) that answer with a new object of that name.
  std::set<std::u16string> objectMembers{u"Workbooks", u"Sheets", u"Styles", u"Names", u"Shapes", u"PageSetup",
                                         u"ActiveSheet", u"Item", u"Cells", u"Open", u"Add"};
  // Members answering with a value of their own.
  std::map<std::u16string, Variant> values;
  // Members that fail with the HRESULT.
  std::map<std::u16string, HRESULT> failures;
  // Names GetIDsOfNames does not know.
  std::set<std::u16string> unknown;
  // Invoke fills the exception record of a failure with these texts.
  bool describeFailures = false;

  // The calls of one member, in order.
  std::vector<const RecordedCall*> CallsOf(std::u16string_view member) const {
    std::vector<const RecordedCall*> out;
    for (const RecordedCall& c : calls) {
      if (c.member == member) out.push_back(&c);
    }
    return out;
  }
  std::vector<std::u16string> Members() const {
    std::vector<std::u16string> out;
    for (const RecordedCall& c : calls) out.push_back(c.object + u"." + c.member);
    return out;
  }
};

// Named arguments get ids from 1000 on, in the order first seen.
class RecordingDispatch final : public RefCounted<IDispatch> {
 public:
  RecordingDispatch(std::shared_ptr<RecordingJournal> journal, std::u16string name)
      : m_journal(std::move(journal)), m_name(std::move(name)) {
    ++m_journal->alive;
  }
  ~RecordingDispatch() override { --m_journal->alive; }

  const std::u16string& Name() const { return m_name; }

  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, const char16_t* const* names, UINT count, LCID lcid, DISPID* ids) override {
    std::vector<std::u16string> looked;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
      looked.emplace_back(names[i]);
      if (m_journal->unknown.count(looked.back())) {
        ids[i] = DISPID_UNKNOWN;
        hr = DISP_E_UNKNOWNNAME;
        continue;
      }
      ids[i] = i == 0 ? MemberId(looked.back()) : NamedId(looked.back());
    }
    m_journal->lookups.push_back(std::move(looked));
    m_journal->lookupLocales.push_back(lcid);
    return hr;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                 UINT*) override {
    RecordedCall call;
    call.object = m_name;
    call.member = m_members.at(id);
    call.flags = flags;
    call.lcid = lcid;
    for (UINT i = 0; i < params->cNamedArgs; ++i) call.namedIds.push_back(params->rgdispidNamedArgs[i]);
    for (UINT i = 0; i < params->cArgs; ++i) {
      RecordedArg arg;
      const VARIANT& given = params->rgvarg[i];
      arg.vt = given.vt;
      if (given.vt == VT_DISPATCH || given.vt == VT_UNKNOWN) {
        arg.nonNullObject = given.punkVal != nullptr;
        arg.value.Get()->vt = given.vt;  // null: nothing held
      } else {
        VariantCopy(arg.value.Get(), &given);
      }
      call.args.push_back(std::move(arg));
    }
    const std::u16string member = call.member;
    m_journal->calls.push_back(std::move(call));
    if (auto f = m_journal->failures.find(member); f != m_journal->failures.end()) {
      if (excep && m_journal->describeFailures) {
        excep->bstrSource = AllocBstr(u"Recorder");
        excep->bstrDescription = AllocBstr(u"refused");
        excep->scode = f->second;
        return DISP_E_EXCEPTION;
      }
      return f->second;
    }
    if (!result) return S_OK;
    if (auto v = m_journal->values.find(member); v != m_journal->values.end()) {
      VariantCopy(result, v->second.Get());
      return S_OK;
    }
    if (m_journal->objectMembers.count(member) && !(flags & DISPATCH_PROPERTYPUT)) {
      result->vt = VT_DISPATCH;
      result->pdispVal = new RecordingDispatch(m_journal, member);
    }
    return S_OK;
  }

 private:
  DISPID MemberId(const std::u16string& name) {
    for (const auto& [id, n] : m_members) {
      if (EqualsNoCaseAscii(n, name)) return id;
    }
    const DISPID id = static_cast<DISPID>(m_members.size() + 1);
    m_members[id] = name;
    return id;
  }
  DISPID NamedId(const std::u16string& name) {
    auto [at, added] = m_named.emplace(name, static_cast<DISPID>(1000 + m_named.size()));
    return at->second;
  }

  std::shared_ptr<RecordingJournal> m_journal;
  std::u16string m_name;
  std::map<DISPID, std::u16string> m_members;
  std::map<std::u16string, DISPID> m_named;
};

}  // namespace cf::test
