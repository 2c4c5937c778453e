// Registry keys and values, with the 32- and 64-bit views of a 64-bit system.
#pragma once
#include <cstddef>

namespace plat {

enum Hive { HKLM, HKCU };
enum RegView { VIEW_DEFAULT, VIEW_32, VIEW_64 };  // default: the program's own
enum RegAccess { KEY_QUERY, KEY_ALL };
enum RegType { REG_T_NONE = 0, REG_T_SZ = 1, REG_T_DWORD = 4 };

struct RegKey;

int regOpenKey(Hive hive, const char* path, RegAccess access, RegView view, RegKey** out);
// With data null, *size receives the size needed (strings count their
// terminator). A buffer too small gives ERR_MORE_DATA and the needed size.
// A text is read wide on Windows, in the code page with no best fit: one
// outside it that names a file or folder is its short name, else the call
// fails with ERR_NO_UNICODE_TRANSLATION (never a look-alike's text).
int regQueryValue(RegKey* key, const char* name, RegType* type, void* data, size_t* size);
// regQueryValue for a text that lists folders (PATH's form): said folder by
// folder as envGetFolders says PATH's, one outside the code page by its short
// name, else with "?" for each character the code page lacks (no folder's name).
// ERR_NO_UNICODE_TRANSLATION only when no folder of it can be said.
int regQueryFolders(RegKey* key, const char* name, RegType* type, void* data, size_t* size);
void regCloseKey(RegKey* key);

}  // namespace plat
