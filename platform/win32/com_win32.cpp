// COM subset over the real COM library: activation of a local or remote
// server's IDispatch, the process's global interface table, GetIDsOfNames and
// Invoke. Byte strings travel as safe arrays of unsigned bytes.
#include "platform/com.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#define COBJMACROS
#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

namespace plat {

// Wraps late-bound COM calls so that callers deal in ANSI text, plain byte blocks and HRESULTs
// passed on as int32_t. A Dispatch owns one reference to an IDispatch: comCreateInstance and
// comGitGet make it, comRelease gives it back. After comInitialize a call runs through
// comGetDispId to comInvoke, which turns the arguments into Automation variants and copies results
// back. To reach an object from another apartment, comGitRegister yields a cookie that comGitGet
// turns into a Dispatch of its own.
struct Dispatch {
    IDispatch* p;
};

// Threads of the multithreaded apartment may share interface pointers directly. A repeated call on
// a thread returns S_FALSE, still a success that needs its own comUninitialize.
int32_t comInitialize() { return CoInitializeEx(nullptr, COINIT_MULTITHREADED); }

void comUninitialize() { CoUninitialize(); }

int32_t comInitializeSecurity() {
    // COM accepts this once per process, and before the first marshalled call; later it answers
    // RPC_E_TOO_LATE. The identify level lets a server learn who calls, but not act as the caller.
    return CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_CONNECT, RPC_C_IMP_LEVEL_IDENTIFY,
                                nullptr, EOAC_NONE, nullptr);
}

// ANSI text as a wide string (empty on failure).
static std::wstring wide(const char* text) {
    if (!text) return std::wstring();
    // Length -1 makes the count include the terminator: "abc" gives n = 4, and the resize below
    // brings the string back to 3.
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &w[0], n);
    w.resize(static_cast<size_t>(n - 1));
    return w;
}

int32_t comCreateInstance(const char* clsid, const char* server, Dispatch** out) {
    CLSID id;
    std::wstring wclsid = wide(clsid);
    HRESULT hr = CLSIDFromString(&wclsid[0], &id);
    if (FAILED(hr)) return hr;
    std::wstring wserver = wide(server);
    COSERVERINFO info;
    memset(&info, 0, sizeof info);
    // Points into wserver, which must therefore live until the activation call returns.
    info.pwszName = &wserver[0];
    MULTI_QI qi;
    memset(&qi, 0, sizeof qi);
    qi.pIID = &IID_IDispatch;
    // An empty server name asks for a separate process on this machine, any other name for that
    // machine. In-process servers are not asked for.
    hr = CoCreateInstanceEx(id, nullptr, wserver.empty() ? CLSCTX_LOCAL_SERVER : CLSCTX_REMOTE_SERVER,
                            wserver.empty() ? nullptr : &info, 1, &qi);
    if (FAILED(hr)) return hr;
    // Each requested interface has its own result besides the overall one, and pItf is usable only
    // when both succeed.
    if (FAILED(qi.hr)) return qi.hr;
    *out = new Dispatch{static_cast<IDispatch*>(static_cast<void*>(qi.pItf))};
    return 0;
}

void comRelease(Dispatch* d) {
    if (!d) return;
    d->p->Release();
    delete d;
}

// The process has a single such table; each caller gets a reference to it and releases it after
// use.
static HRESULT globalTable(IGlobalInterfaceTable** git) {
    return CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable,
                            reinterpret_cast<void**>(git));
}

int32_t comGitRegister(Dispatch* d, uint32_t* cookie) {
    IGlobalInterfaceTable* git;
    HRESULT hr = globalTable(&git);
    if (FAILED(hr)) return hr;
    DWORD c = 0;
    // The table takes its own reference, so the cookie stays good after the caller releases d,
    // until comGitRevoke.
    hr = git->RegisterInterfaceInGlobal(d->p, IID_IDispatch, &c);
    git->Release();
    if (SUCCEEDED(hr)) *cookie = c;
    return hr;
}

int32_t comGitGet(uint32_t cookie, Dispatch** out) {
    IGlobalInterfaceTable* git;
    HRESULT hr = globalTable(&git);
    if (FAILED(hr)) return hr;
    void* p = nullptr;
    // The pointer received is valid in the calling thread's apartment and carries its own
    // reference, which the new Dispatch takes over.
    hr = git->GetInterfaceFromGlobal(cookie, IID_IDispatch, &p);
    git->Release();
    if (FAILED(hr)) return hr;
    *out = new Dispatch{static_cast<IDispatch*>(p)};
    return 0;
}

int32_t comGitRevoke(uint32_t cookie) {
    IGlobalInterfaceTable* git;
    HRESULT hr = globalTable(&git);
    if (FAILED(hr)) return hr;
    hr = git->RevokeInterfaceFromGlobal(cookie);
    git->Release();
    return hr;
}

int32_t comGetDispId(Dispatch* d, const char* name, int32_t* id) {
    std::wstring w = wide(name);
    LPOLESTR names[1] = {&w[0]};
    DISPID dispId = DISPID_UNKNOWN;
    HRESULT hr = d->p->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &dispId);
    if (SUCCEEDED(hr)) *id = dispId;
    return hr;
}

// Windows variant types are spelled ::VT_*; plat::VT_* are the layer's own.

// A byte string as a safe array of unsigned bytes (null for none).
static SAFEARRAY* toArray(const uint8_t* bytes, uint32_t len) {
    if (!bytes || len == 0) return nullptr;
    SAFEARRAY* a = SafeArrayCreateVector(::VT_UI1, 0, len);
    if (!a) return nullptr;
    void* data;
    if (SUCCEEDED(SafeArrayAccessData(a, &data))) {
        memcpy(data, bytes, len);
        SafeArrayUnaccessData(a);
    }
    return a;
}

// The bytes of a safe array in a malloc'd block.
static void fromArray(SAFEARRAY* a, uint8_t** bytes, uint32_t* len) {
    *bytes = nullptr;
    *len = 0;
    // Starts as an empty range, so a null array leaves through the next test with null and 0
    // already stored.
    LONG lo = 0, hi = -1;
    if (!a || FAILED(SafeArrayGetLBound(a, 1, &lo)) || FAILED(SafeArrayGetUBound(a, 1, &hi)) || hi < lo) return;
    // Both bounds are inclusive: 0 to 9 makes 10 bytes.
    uint32_t n = static_cast<uint32_t>(hi - lo + 1);
    void* data;
    if (FAILED(SafeArrayAccessData(a, &data))) return;
    *bytes = static_cast<uint8_t*>(malloc(n));
    if (*bytes) {
        memcpy(*bytes, data, n);
        *len = n;
    }
    SafeArrayUnaccessData(a);
}

// The by-reference storage of one argument.
struct RefSlot {
    SHORT i2;
    BYTE ui1;
    // Filled for by-value byte strings as well, because the clean-up in comInvoke destroys the
    // array through this field.
    SAFEARRAY* array;
};

int32_t comInvoke(Dispatch* d, int32_t id, InvokeKind kind, Variant* args, unsigned count, Variant* result) {
    std::vector<VARIANTARG> vars(count);
    // Sized in full before the loop: by-reference variants point into the slots, and a vector that
    // grew would move them.
    std::vector<RefSlot> slots(count);
    // Automation takes the arguments last to first.
    for (unsigned i = 0; i < count; ++i) {
        const Variant& a = args[i];
        // With three arguments, args[0] lands in vars[2] and args[2] in vars[0]; slots keep the
        // caller's order.
        VARIANTARG& v = vars[count - 1 - i];
        RefSlot& s = slots[i];
        VariantInit(&v);
        switch (a.type) {
        case VT_I2:
            s.i2 = a.i2;
            if (a.byRef) {
                v.vt = ::VT_I2 | ::VT_BYREF;
                v.piVal = &s.i2;
            } else {
                v.vt = ::VT_I2;
                v.iVal = a.i2;
            }
            break;
        case VT_UI1:
            s.ui1 = a.ui1;
            if (a.byRef) {
                v.vt = ::VT_UI1 | ::VT_BYREF;
                v.pbVal = &s.ui1;
            } else {
                v.vt = ::VT_UI1;
                v.bVal = a.ui1;
            }
            break;
        case VT_BYTES:
            s.array = toArray(a.bytes, a.len);
            if (a.byRef) {
                v.vt = ::VT_ARRAY | ::VT_UI1 | ::VT_BYREF;
                v.pparray = &s.array;
            } else {
                v.vt = ::VT_ARRAY | ::VT_UI1;
                v.parray = s.array;
            }
            break;
        case VT_TEXT:
            v.vt = ::VT_BSTR;
            v.bstrVal = SysAllocString(wide(a.text).c_str());
            break;
        case VT_NONE: v.vt = ::VT_EMPTY; break;
        }
    }
    // Automation expects the new value of a property put as an argument named DISPID_PROPERTYPUT.
    // Named arguments come first in rgvarg, so the value is the caller's last argument, in
    // vars[0].
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params;
    params.rgvarg = count ? vars.data() : nullptr;
    params.cArgs = count;
    params.rgdispidNamedArgs = kind == INVOKE_PUT ? &putId : nullptr;
    params.cNamedArgs = kind == INVOKE_PUT ? 1 : 0;
    WORD flags = kind == INVOKE_PUT   ? DISPATCH_PROPERTYPUT
                 : kind == INVOKE_GET ? DISPATCH_PROPERTYGET
                                      : DISPATCH_METHOD;
    VARIANT ret;
    VariantInit(&ret);
    HRESULT hr = d->p->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result ? &ret : nullptr, nullptr,
                              nullptr);
    for (unsigned i = 0; i < count; ++i) {
        Variant& a = args[i];
        RefSlot& s = slots[i];
        // By-reference values return to the caller only after a successful call; a failed one
        // leaves the arguments as they were.
        if (SUCCEEDED(hr) && a.byRef) {
            if (a.type == VT_I2) a.i2 = s.i2;
            else if (a.type == VT_UI1) a.ui1 = s.ui1;
            else if (a.type == VT_BYTES) {
                // The caller's old block is released with free, so a by-reference byte string must
                // come in as a malloc'd block or null. The new block is the caller's to free.
                free(a.bytes);
                fromArray(s.array, &a.bytes, &a.len);
            }
        }
        if (a.type == VT_BYTES) {
            // VariantClear does not free what a by-reference variant points to, so the array is
            // destroyed through its slot. That also covers an array the server put in its place,
            // and the by-value variant is left uncleared to avoid a second free.
            if (s.array) SafeArrayDestroy(s.array);
        } else {
            // Frees the BSTR of a text argument; for numbers it only resets the variant.
            VariantClear(&vars[count - 1 - i]);
        }
    }
    if (SUCCEEDED(hr) && result) {
        *result = Variant{};
        // A result of a type not listed here, text included, leaves *result at its defaults.
        if (ret.vt == ::VT_I2) {
            result->type = VT_I2;
            result->i2 = ret.iVal;
        } else if (ret.vt == ::VT_UI1) {
            result->type = VT_UI1;
            result->ui1 = ret.bVal;
        } else if (ret.vt == (::VT_ARRAY | ::VT_UI1)) {
            result->type = VT_BYTES;
            fromArray(ret.parray, &result->bytes, &result->len);
        }
    }
    // The bytes were copied out above, so the returned array can go with the variant.
    VariantClear(&ret);
    return hr;
}

}  // namespace plat
