#include "platform/linux/simstate.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "filewriter/FileWriter.h"
#include "platform/linux/hostpath.h"

namespace plat {

static const std::string& statePath() {
    static std::string path;
    if (path.empty()) {
        const char* env = getenv("TARNIX_WINSIM");
        path = env && *env ? env : "winsim.json";
        if (path[0] != '/') {
            char cwd[4096];
            if (getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
        }
    }
    return path;
}

nlohmann::json simLoad() {
    // Only a regular file is read; anything else there (a FIFO is not waited on)
    // is an empty system, as an unreadable file is.
    int fd = open(statePath().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nlohmann::json::object();
    struct stat st;
    std::string text;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buf[65536];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) text.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    return j.is_object() ? j : nlohmann::json::object();
}

// The Windows error code for the failure errno names (EIO when it names none).
static int saveFailure() { return winErrorFromErrno(errno != 0 ? errno : EIO); }

int simSave(const nlohmann::json& state) {
    // The tool's writer: a private copy of a fresh name, put in the file's place
    // only once complete and on disk; the file stays as it was otherwise.
    errno = 0;
    FILE* out = toolos::openFile(statePath().c_str(), "w");
    if (out == nullptr) return saveFailure();
    const std::string text = state.dump(2) + "\n";
    if (fwrite(text.data(), 1, text.size(), out) != text.size()) {
        const int err = saveFailure();
        toolos::discardFile(out);
        return err;
    }
    errno = 0;
    return toolos::closeFile(out) == 0 ? 0 : saveFailure();
}

}  // namespace plat
