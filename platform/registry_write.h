// Creating keys, writing values and enumerating the values of a key.
#pragma once
#include "platform/registry.h"
#include "platform/winerr.h"

#include <cstddef>

namespace plat {

// Creates the key, or opens it when it exists; *created tells which.
int regCreateKey(Hive hive, const char* path, RegView view, RegKey** out, bool* created);
int regSetValue(RegKey* key, const char* name, RegType type, const void* data, size_t size);
// Value number `index` in the key's order. *nameSize and *dataSize hold the
// buffer sizes and receive the lengths (the name without its terminator);
// ERR_MORE_DATA when either does not fit, ERR_NO_MORE_ITEMS past the last value.
int regEnumValue(RegKey* key, unsigned index, char* name, size_t* nameSize, RegType* type, void* data,
                 size_t* dataSize);

}  // namespace plat
