// Wide texts and paths into the ANSI code page, with no best fit.
#include "platform/win32/narrow_win32.h"
#include "platform/winerr.h"

#include <cstring>
#include <vector>

namespace plat {

// Converts wide text to the ANSI code page and proves the result by converting it back. The path
// functions build on this through narrowPath, which tries the short name when the file's own name
// does not survive. They return 0 or an error code, while narrowFolders returns a count.
bool narrowText(const wchar_t* text, std::string* out) {
    out->clear();
    if (!text || !*text) return true;
    // A UTF-8 code page holds every character: it takes no flags and tells no default.
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* used = utf8 ? nullptr : &usedDefault;
    int n = WideCharToMultiByte(CP_ACP, flags, text, -1, nullptr, 0, nullptr, used);
    if (n <= 0) return false;
    std::vector<char> buf(static_cast<size_t>(n));
    usedDefault = FALSE;
    n = WideCharToMultiByte(CP_ACP, flags, text, -1, buf.data(), n, nullptr, used);
    if (n <= 0) return false;
    out->assign(buf.data());
    // *out is filled even on failure; narrowFolders uses that form for a folder it cannot convert
    // exactly.
    if (usedDefault) return false;
    // What comes back from the code page must be the text itself.
    int back = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, out->c_str(), -1, nullptr, 0);
    if (back <= 0) return false;
    std::vector<wchar_t> wide(static_cast<size_t>(back));
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, out->c_str(), -1, wide.data(), back);
    // This also catches what usedDefault cannot tell under UTF-8: a lone surrogate comes back as
    // U+FFFD and differs.
    return wcscmp(wide.data(), text) == 0;
}

int narrowPath(const wchar_t* path, std::string* out) {
    if (narrowText(path, out)) return 0;
    DWORD n = GetShortPathNameW(path, nullptr, 0);
    if (n == 0) return ERR_NO_UNICODE_TRANSLATION;
    std::vector<wchar_t> shortName(n);
    DWORD got = GetShortPathNameW(path, shortName.data(), n);
    // On success `got` leaves out the null and is below n; n or more means the name grew between
    // the calls.
    if (got == 0 || got >= n) return ERR_NO_UNICODE_TRANSLATION;
    return narrowText(shortName.data(), out) ? 0 : ERR_NO_UNICODE_TRANSLATION;
}

int narrowFolders(const std::wstring& list, std::string* out) {
    std::string said;
    int count = 0;
    // Empty entries keep their place but are not counted: "C:\A;;D:\B" is read at 0, 5 and 6,
    // comes out unchanged and returns 2.
    for (size_t at = 0;;) {
        size_t end = list.find(L';', at);
        std::wstring folder = list.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
        std::string narrow;
        if (!folder.empty()) {
            if (narrowPath(folder.c_str(), &narrow) == 0) count++;
            else narrowText(folder.c_str(), &narrow);
        }
        said += narrow;
        if (end == std::wstring::npos) break;
        said += ';';
        at = end + 1;
    }
    *out = said;
    return count;
}

int narrowPathInto(const wchar_t* path, char* buf, size_t size) {
    std::string narrow;
    if (int rc = narrowPath(path, &narrow)) return rc;
    if (narrow.size() >= size) return ERR_INSUFFICIENT_BUFFER;
    memcpy(buf, narrow.c_str(), narrow.size() + 1);
    return 0;
}

int tempFolder(std::string* out) {
    wchar_t wide[MAX_PATH + 2];
    DWORD n = GetTempPathW(MAX_PATH + 2, wide);
    if (n == 0) return static_cast<int>(GetLastError());
    // A result this large is the size needed, and `wide` holds no usable path.
    if (n >= MAX_PATH + 2) return ERR_FILENAME_EXCED_RANGE;
    return narrowPath(wide, out);
}

int modulePath(HMODULE module, std::string* out) {
    std::vector<wchar_t> wide(MAX_PATH);
    for (;;) {
        DWORD cap = static_cast<DWORD>(wide.size());
        DWORD n = GetModuleFileNameW(module, wide.data(), cap);
        if (n == 0) return static_cast<int>(GetLastError());
        // n equal to cap means the path was cut off. The buffer doubles from 260 up to 33280, and
        // a path that fills even that is given up.
        if (n < cap) break;
        if (wide.size() >= 32768) return ERR_FILENAME_EXCED_RANGE;
        wide.resize(wide.size() * 2);
    }
    return narrowPath(wide.data(), out);
}

}  // namespace plat
