// COM subset, simulated. A class is served by a library of ours named in the
// system state; activation loads it and asks it for the object:
//   "com": {"classes": {"{CLSID}": "KmrpSim.dll"}, "createError": hresult}
// The global interface table is a process-wide cookie table.
#include "platform/clock.h"
#include "platform/com.h"
#include "platform/dynlib.h"
#include "platform/linux/comserver.h"
#include "platform/linux/simstate.h"

#include <map>
#include <mutex>
#include <string>

namespace plat {

// Activates automation objects out of loaded libraries and forwards calls to them.
// comCreateInstance finds the class's library in the system state, lets it fill in a
// ComServerObject and wraps both in a Dispatch with one reference; name lookup and invocation then
// go through that object's function pointers. The cookie table holds a reference of its own per
// entry, and g_lock guards both the table and the counts.
struct Dispatch {
    Library* lib;
    ComServerObject obj;
    int refs;
};

// Counted per thread: activation is refused on a thread whose count is zero, even if another
// thread has initialised.
static thread_local int t_inits = 0;

int32_t comInitialize() { return t_inits++ == 0 ? 0 : COM_S_FALSE; }

void comUninitialize() {
    if (t_inits > 0) --t_inits;
}

int32_t comInitializeSecurity() { return 0; }

int32_t comCreateInstance(const char* clsid, const char*, Dispatch** out) {
    if (t_inits == 0) return static_cast<int32_t>(0x800401F0);  // not initialised
    nlohmann::json state;
    if (simLoad(state) != 0) return COM_E_FAIL;
    nlohmann::json com = state.value("com", nlohmann::json::object());
    if (!com.is_object()) return COM_E_CLASSNOTREG;
    if (com.contains("createError") && com["createError"].is_number_integer())
        return static_cast<int32_t>(com["createError"].get<long long>());
    auto classes = com.find("classes");
    if (classes == com.end() || !classes->is_object() || !classes->contains(clsid) || !(*classes)[clsid].is_string())
        return COM_E_CLASSNOTREG;
    Library* lib = nullptr;
    if (dlLoad((*classes)[clsid].get<std::string>().c_str(), &lib) != 0) return COM_E_CLASSNOTREG;
    auto create = reinterpret_cast<int32_t (*)(const char*, ComSimClock, ComServerObject*)>(
        dlSymbol(lib, "comsimCreateObject"));
    ComServerObject obj{};
    int32_t hr = create ? create(clsid, clockNow, &obj) : COM_E_CLASSNOTREG;
    // Any non-zero result counts as failure, positive ones included, and the library is unloaded
    // because no Dispatch takes it over.
    if (hr != 0) {
        dlFree(lib);
        return hr;
    }
    *out = new Dispatch{lib, obj, 1};
    return 0;
}

static std::mutex g_lock;

// The count drops under the lock, but the teardown runs after it is let go, so a server whose
// destroy releases another Dispatch does not block on this non-recursive mutex.
void comRelease(Dispatch* d) {
    if (!d) return;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (--d->refs > 0) return;
    }
    // The destroy function belongs to the library's object, so it must run before the library is
    // freed.
    d->obj.destroy(d->obj.self);
    dlFree(d->lib);
    delete d;
}

static std::map<uint32_t, Dispatch*> g_table;
static uint32_t g_nextCookie = 0x100;

// Registering one object twice gives two cookies, each with its own reference to be revoked.
int32_t comGitRegister(Dispatch* d, uint32_t* cookie) {
    std::lock_guard<std::mutex> hold(g_lock);
    ++d->refs;
    *cookie = g_nextCookie++;
    g_table[*cookie] = d;
    return 0;
}

// The reference is taken under the same lock as the lookup, so a revoke on another thread cannot
// free the object in between.
int32_t comGitGet(uint32_t cookie, Dispatch** out) {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_table.find(cookie);
    if (it == g_table.end()) return COM_E_FAIL;
    ++it->second->refs;
    *out = it->second;
    return 0;
}

int32_t comGitRevoke(uint32_t cookie) {
    Dispatch* d;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        auto it = g_table.find(cookie);
        if (it == g_table.end()) return COM_E_FAIL;
        d = it->second;
        g_table.erase(it);
    }
    // Called outside the block because comRelease takes g_lock itself. An object created (1) and
    // registered (2) is back at 1 here and lives on until its creator releases it.
    comRelease(d);
    return 0;
}

int32_t comGetDispId(Dispatch* d, const char* name, int32_t* id) { return d->obj.getDispId(d->obj.self, name, id); }

int32_t comInvoke(Dispatch* d, int32_t id, InvokeKind kind, Variant* args, unsigned count, Variant* result) {
    return d->obj.invoke(d->obj.self, id, kind, args, count, result);
}

}  // namespace plat
