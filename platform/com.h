// The small part of COM the configuration-service client needs: per-thread
// initialisation, process security, activation of a server's automation
// object, the global interface table, name lookup and invocation.
// Results are HRESULTs (0 success, 1 "already initialised").
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

enum : int32_t {
    COM_S_FALSE = 1,
    COM_E_FAIL = static_cast<int32_t>(0x80004005),
    COM_E_CLASSNOTREG = static_cast<int32_t>(0x80040154),
    COM_E_UNKNOWNNAME = static_cast<int32_t>(0x80020006),
    COM_E_MEMBERNOTFOUND = static_cast<int32_t>(0x80020003),
    COM_E_TYPEMISMATCH = static_cast<int32_t>(0x80020005),
    COM_E_SERVERFAULT = static_cast<int32_t>(0x80010105),
};

struct Dispatch;  // an automation interface

// Argument and result values. Byte strings are malloc'd blocks; a callee that
// changes a by-reference byte string frees the old block.
enum VarType { VT_NONE, VT_I2, VT_UI1, VT_BYTES, VT_TEXT };
struct Variant {
    VarType type;
    bool byRef;  // the callee may change the value
    int16_t i2;
    uint8_t ui1;
    uint8_t* bytes;  // VT_BYTES (null: none)
    uint32_t len;
    const char* text;  // VT_TEXT, in
};

enum InvokeKind { INVOKE_METHOD, INVOKE_GET, INVOKE_PUT };

int32_t comInitialize();  // multithreaded apartment on the calling thread
void comUninitialize();
int32_t comInitializeSecurity();  // connect authentication, identify impersonation
// Activates class `clsid` ("{...}") on `server` (null or empty: this computer).
int32_t comCreateInstance(const char* clsid, const char* server, Dispatch** out);
void comRelease(Dispatch* d);
int32_t comGitRegister(Dispatch* d, uint32_t* cookie);
int32_t comGitGet(uint32_t cookie, Dispatch** out);  // a new reference
int32_t comGitRevoke(uint32_t cookie);
int32_t comGetDispId(Dispatch* d, const char* name, int32_t* id);
// `args` first to last; `result` may be null.
int32_t comInvoke(Dispatch* d, int32_t id, InvokeKind kind, Variant* args, unsigned count, Variant* result);

}  // namespace plat
