// Texts and paths the system gives in wide form, in the ANSI code page that
// the rest of the layer speaks: converted with no best fit, so that a character
// the code page lacks never becomes a look-alike (another file's name).
#pragma once
#include <string>
#include <windows.h>

namespace plat {

// `text` in the code page. False when a character has no exact form there:
// it is "?" in *out, which names no file.
bool narrowText(const wchar_t* text, std::string* out);
// The path of an existing file or folder in the code page: its own name, else
// its short name. ERR_NO_UNICODE_TRANSLATION when neither can be said there.
int narrowPath(const wchar_t* path, std::string* out);
// The folder list `list` (';' between folders) in the code page, folder by
// folder: each by narrowPath, else narrowText's form. The number of its folders
// that could be said.
int narrowFolders(const std::wstring& list, std::string* out);
// narrowPath into a caller's buffer (ERR_INSUFFICIENT_BUFFER when it does not fit).
int narrowPathInto(const wchar_t* path, char* buf, size_t size);
// The user's temporary folder, ending in a backslash.
int tempFolder(std::string* out);
// The full path of a module (null: the program file).
int modulePath(HMODULE module, std::string* out);

}  // namespace plat
