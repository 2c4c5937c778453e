// How a simulated COM server library hands its automation object to the
// Linux COM back end. A server library exports
//   extern "C" int32_t comsimCreateObject(const char* clsid, plat::ComSimClock clock,
//                                         plat::ComServerObject* out);
// `clock` is the activating process's clock, so a server can follow the
// caller's virtual time.
#pragma once
#include "platform/com.h"

#include <ctime>

namespace plat {

typedef time_t (*ComSimClock)();

struct ComServerObject {
    void* self;
    int32_t (*getDispId)(void* self, const char* name, int32_t* id);
    int32_t (*invoke)(void* self, int32_t id, InvokeKind kind, Variant* args, unsigned count, Variant* result);
    void (*destroy)(void* self);
};

}  // namespace plat
