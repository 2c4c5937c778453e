// The whole-file replacements that openFile starts and closeFile ends, kept the
// same way by both implementations of the tool's services (ToolOs_posix.cpp,
// ToolOs_win32.cpp); each includes this once.
#pragma once
#include <cstdio>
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
    int slot = -1;           // its entry in the cleanup slots; -1: none was free
};

inline std::vector<std::unique_ptr<Replacement>>& open() {
    static std::vector<std::unique_ptr<Replacement>> list;
    return list;
}

// A file written in place, still flushed to disk at the close.
inline void addInPlace(FILE* stream, const char* path) {
    std::unique_ptr<Replacement> r(new Replacement);
    r->stream = stream;
    r->path = path;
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

}  // namespace replacements
}  // namespace toolos
