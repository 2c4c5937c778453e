// The whole-file replacements that openFile starts and closeFile ends, kept the
// same way by both implementations of the writer (FileWriter_posix.cpp,
// FileWriter_win32.cpp); each includes this once.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace toolos {
namespace replacements {

struct Replacement {
    FILE* stream = nullptr;
    std::string path;        // the name it takes
    std::string temp;        // the file written; empty when written in place
    bool exclusive = false;  // never replaces an existing file
    bool older = false;      // replaces a file that was there at the open
    bool shortForm = false;  // `temp` has the short form of temporaryName
    unsigned mode = 0;       // the permissions it takes with the name (POSIX)
    int slot = -1;           // its entry in the cleanup slots; -1: none was free
    intptr_t target = -1;    // written in place: the file's descriptor (handle on Windows); else -1
    // Replaced: a second descriptor (handle on Windows) of `temp`, open until it takes
    // the name or is removed. Holding it marks the copy as its writer's: a sweep of
    // leftovers (removeStaleTemporaries) passes over every copy that is still held.
    intptr_t lock = -1;
};

inline std::vector<std::unique_ptr<Replacement>>& open() {
    static std::vector<std::unique_ptr<Replacement>> list;
    return list;
}

// A file written in place, still flushed to disk at the close; `target` as above.
inline void addInPlace(FILE* stream, const char* path, intptr_t target = -1) {
    std::unique_ptr<Replacement> r(new Replacement);
    r->stream = stream;
    r->path = path;
    r->target = target;
    open().push_back(std::move(r));
}

// Takes the stream's replacement off the list; null for any other stream.
inline std::unique_ptr<Replacement> take(FILE* stream) {
    std::vector<std::unique_ptr<Replacement>>& list = open();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->stream == stream) {
            std::unique_ptr<Replacement> r = std::move(list[i]);
            list.erase(list.begin() + static_cast<long>(i));
            return r;
        }
    }
    return nullptr;
}

// A name beside `path` for its replacement, made of the process id and `mix`;
// `shortForm` when the path's own name leaves no room for a suffix. `separators`
// are the characters that end a folder name.
inline std::string temporaryName(const std::string& path, bool shortForm, unsigned long processId, unsigned mix,
                                 const char* separators) {
    char suffix[48];
    snprintf(suffix, sizeof suffix, ".tmp.%lu.%08x", processId, mix);
    if (!shortForm) return path + suffix;
    size_t slash = path.find_last_of(separators);
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + suffix;
}

// The process id in `name` when it is a temporary name of temporaryName for the file
// named `base` (the short form: `base` empty), else 0. Only the form counts: the
// process may run in another pid namespace or on another host.
inline unsigned long temporaryOwner(const std::string& name, const std::string& base) {
    const std::string prefix = base + ".tmp.";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
    const char* p = name.c_str() + prefix.size();
    const char* dot = strchr(p, '.');
    if (dot == nullptr || dot == p || dot - p > 10 || *p == '0') return 0;
    for (const char* q = p; q < dot; ++q)
        if (*q < '0' || *q > '9') return 0;
    const char* hex = dot + 1;
    if (strlen(hex) != 8) return 0;
    for (const char* q = hex; *q; ++q)
        if (!((*q >= '0' && *q <= '9') || (*q >= 'a' && *q <= 'f'))) return 0;
    unsigned long long pid = strtoull(p, nullptr, 10);
    return pid > 0xFFFFFFFFull ? 0 : static_cast<unsigned long>(pid);
}

// Says on standard error that the file at `path` may be torn: a write of it in place
// failed and its older bytes could not be put back.
inline void reportTorn(const char* program, const std::string& path) {
    fprintf(stderr, "%s: %s: the write failed and the older bytes could not be put back: the file may be torn\n",
            program, path.c_str());
}

}  // namespace replacements
}  // namespace toolos
