#include "ui/accessible_control.h"

// The interface ids are defined here, once: without them IID_IAccessible
// links as zero and every question is refused.
#include <initguid.h>
#include <oleacc.h>

#include "platform/win32/system_library.h"

namespace varnox::ui {

namespace {

using CreateStdFunction = HRESULT WINAPI(HWND, LONG, REFIID, void**);
using LresultFunction = LRESULT WINAPI(REFIID, WPARAM, LPUNKNOWN);
using AllocStringFunction = BSTR WINAPI(const OLECHAR*);

struct OleAccess {
  CreateStdFunction* createStd = nullptr;
  LresultFunction* lresult = nullptr;
  AllocStringFunction* allocString = nullptr;
};

// Loaded at the first question and kept for the process: the objects it
// hands out live in it.
const OleAccess& Access() {
  static const platform::SystemLibrary oleacc(L"oleacc.dll");
  static const platform::SystemLibrary oleaut(L"oleaut32.dll");
  static const OleAccess access{oleacc.Find<CreateStdFunction>("CreateStdAccessibleObject"),
                                oleacc.Find<LresultFunction>("LresultFromObject"),
                                oleaut.Find<AllocStringFunction>("SysAllocString")};
  return access;
}

bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// The system's proxy with some of its answers replaced. A COM object: it
// lives as long as someone holds it, and deletes itself at the last Release.
class FactsAccessible final : public IAccessible {
 public:
  FactsAccessible(IAccessible* proxy, HWND window, const AccessibleFacts& facts)
      : m_proxy(proxy), m_window(window), m_facts(facts) {}
  FactsAccessible(const FactsAccessible&) = delete;
  FactsAccessible& operator=(const FactsAccessible&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IAccessible)) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    // Its other faces (IEnumVARIANT for the children, IOleWindow) are the
    // proxy's own.
    return m_proxy->QueryInterface(iid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&m_references)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = ::InterlockedDecrement(&m_references);
    if (left == 0) delete this;  // the COM way: the last holder ends it
    return static_cast<ULONG>(left);
  }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return m_proxy->GetTypeInfoCount(count); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return m_proxy->GetTypeInfo(index, locale, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override {
    return m_proxy->GetIDsOfNames(iid, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                   VARIANT* result, EXCEPINFO* exception, UINT* wrong) override {
    return m_proxy->Invoke(id, iid, locale, flags, parameters, result, exception, wrong);
  }

  // IAccessible: our facts for the control itself, the proxy's for the rest.
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return m_proxy->get_accParent(parent); }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override { return m_proxy->get_accChildCount(count); }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    return m_proxy->get_accChild(child, object);
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (IsSelf(child) && m_facts.named) return Answer(m_facts.name, name);
    return m_proxy->get_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    if (IsSelf(child) && !m_facts.value.empty()) return Answer(m_facts.value, value);
    return m_proxy->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    if (IsSelf(child) && !m_facts.description.empty()) return Answer(m_facts.description, description);
    return m_proxy->get_accDescription(child, description);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (!IsSelf(child) || m_facts.role == 0) return m_proxy->get_accRole(child, role);
    if (!role) return E_POINTER;
    role->vt = VT_I4;
    role->lVal = m_facts.role;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    const HRESULT asked = m_proxy->get_accState(child, state);
    if (SUCCEEDED(asked) && IsSelf(child) && state && state->vt == VT_I4) state->lVal |= m_facts.stateAdded;
    return asked;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override { return m_proxy->get_accHelp(child, help); }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    return m_proxy->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return m_proxy->get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override { return m_proxy->get_accFocus(focus); }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    return m_proxy->get_accSelection(selection);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (IsSelf(child) && !m_facts.defaultAction.empty()) return Answer(m_facts.defaultAction, action);
    return m_proxy->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long how, VARIANT child) override { return m_proxy->accSelect(how, child); }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
    return m_proxy->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    return m_proxy->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
    return m_proxy->accHitTest(x, y, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    if (!IsSelf(child) || m_facts.actionMessage == 0) return m_proxy->accDoDefaultAction(child);
    // Posted: the tool asking is not kept waiting on what the action opens.
    return ::PostMessageW(m_window, m_facts.actionMessage, m_facts.actionWParam, 0) ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override { return m_proxy->put_accName(child, name); }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return m_proxy->put_accValue(child, value);
  }

 private:
  ~FactsAccessible() { m_proxy->Release(); }

  static HRESULT Answer(const std::wstring& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = Access().allocString(text.c_str());
    return *out ? S_OK : E_OUTOFMEMORY;
  }

  IAccessible* m_proxy;  // held: released with this object
  HWND m_window;
  AccessibleFacts m_facts;
  LONG m_references = 1;
};

}  // namespace

LRESULT AnswerGetObject(HWND window, WPARAM wParam, LPARAM lParam, const AccessibleFacts& facts) {
  if (static_cast<LONG>(static_cast<DWORD>(lParam)) != OBJID_CLIENT) return 0;
  const OleAccess& access = Access();
  if (!access.createStd || !access.lresult || !access.allocString) return 0;
  IAccessible* proxy = nullptr;
  if (FAILED(access.createStd(window, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&proxy))) || !proxy) {
    return 0;
  }
  // The wrapper holds the proxy from here; the tool's reference is the
  // one LresultFromObject takes, so ours goes after it.
  auto* wrapped = new FactsAccessible(proxy, window, facts);  // owned by its references
  const LRESULT answer = access.lresult(IID_IAccessible, wParam, static_cast<IAccessible*>(wrapped));
  wrapped->Release();
  return answer;
}

LRESULT CAccessibleControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETOBJECT) {
    if (const LRESULT answer = AnswerGetObject(hwnd(), wParam, lParam, m_facts)) return answer;
  }
  return Default(message, wParam, lParam);
}

void AnnounceAlert(HWND window) { ::NotifyWinEvent(EVENT_SYSTEM_ALERT, window, OBJID_CLIENT, CHILDID_SELF); }

}  // namespace varnox::ui
