// Files, mapping, search and current folder over POSIX.
#include "platform/fs.h"
#include "platform/winerr.h"
#include "platform/linux/codepage.h"
#include "platform/linux/hostpath.h"
#include "filewriter/FileWriter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <ftw.h>
#include <string>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {

int winErrorFromErrno(int err) {
    switch (err) {
    case 0: return ERR_SUCCESS;
    case ENOENT: return ERR_FILE_NOT_FOUND;
    case ENOTDIR: return ERR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERR_ACCESS_DENIED;
    case ELOOP: return ERR_ACCESS_DENIED;  // a link where a file is written
    case EEXIST: return ERR_FILE_EXISTS;
    case ENAMETOOLONG: return ERR_FILENAME_EXCED_RANGE;
    case ENOMEM: return ERR_NOT_ENOUGH_MEMORY;
    case EWOULDBLOCK:
    case EBUSY:
    case ETXTBSY: return ERR_SHARING_VIOLATION;
    case EINVAL: return ERR_INVALID_PARAMETER;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return ERR_DISK_FULL;
    case EIO: return ERR_WRITE_FAULT;
    default: return ERR_GEN_FAILURE;
    }
}

static bool exists(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// DIR/NAME.
static std::string joined(const std::string& dir, const std::string& name) {
    std::string path;
    path.reserve(dir.size() + 1 + name.size());
    path.append(dir).append(1, '/').append(name);
    return path;
}

// Finds `name` in folder `dir` without regard to case; empty when absent.
static std::string matchCase(const std::string& dir, const std::string& name) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return "";
    std::string found;
    while (struct dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

std::string hostPath(const char* winPath) {
    std::string p = cpSlashes(winPath ? winPath : "");
    std::string base;  // the part already resolved
    if (p.size() >= 2 && p[1] == ':' && isalpha(static_cast<unsigned char>(p[0]))) {
        const char* root = getenv("TARNIX_WINROOT");
        std::string r = root && *root ? root : "";
        while (!r.empty() && r.back() == '/') r.pop_back();
        std::string drive(1, p[0]);
        std::string m = matchCase(r.empty() ? "/" : r, drive);
        base = r + "/" + (m.empty() ? drive : m);
        p = p.substr(2);
        if (p.empty() || p[0] != '/') p = "/" + p;
    } else if (!p.empty() && p[0] == '/') {
        base = "";
    } else {
        base = ".";
        p = "/" + p;
    }
    // p now starts with '/'; resolve it component by component.
    std::string out = base;
    size_t i = 0;
    bool resolving = true;
    while (i < p.size()) {
        while (i < p.size() && p[i] == '/') i++;
        if (i >= p.size()) break;
        size_t j = p.find('/', i);
        std::string comp = p.substr(i, j == std::string::npos ? std::string::npos : j - i);
        i = j == std::string::npos ? p.size() : j;
        std::string next = joined(out, comp);
        if (resolving && comp != "." && comp != ".." && !exists(next)) {
            std::string m = matchCase(out.empty() ? "/" : out, comp);
            if (!m.empty()) next = joined(out, m);
            else resolving = false;
        }
        out = next;
    }
    if (out.empty()) out = "/";
    if (out.compare(0, 2, "./") == 0 && out.size() > 2) out = out.substr(2);
    if (!p.empty() && p.back() == '/' && out.back() != '/') out += "/";
    return out;
}

struct File {
    int fd;
    std::string path;  // the host path it was opened by
};
// No shared mapping: a file that another writer shortens would end the
// process (SIGBUS). The view is a copy; `known` is what the file holds as far
// as this process knows, so that a commit never writes into another writer's
// text, nor into a file that the path no longer names.
struct Mapping {
    int fd;
    std::string path;
    std::string view;
    std::string known;
};

// The whole file from its start.
static int readWhole(int fd, std::string* text) {
    char chunk[65536];
    ssize_t k;
    text->clear();
    while ((k = pread(fd, chunk, sizeof chunk, static_cast<off_t>(text->size()))) > 0 || (k < 0 && errno == EINTR))
        if (k > 0) text->append(chunk, static_cast<size_t>(k));
    return k < 0 ? winErrorFromErrno(errno) : 0;
}

int fsOpenExisting(const char* path, Share, File** out) {
    // Opened for writing: a link at the path is refused, as by toolos::openFile.
    std::string host = hostPath(path);
    int fd = open(host.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return winErrorFromErrno(errno);
    // Both sharing modes keep other writers out; readers that do not lock are not stopped.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return ERR_SHARING_VIOLATION;
    }
    // Kept absolute: the run changes its current folder.
    if (host[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) host = joined(cwd, host);
    }
    *out = new File{fd, host};
    return 0;
}

int fsFileSize(File* f, uint64_t* size) {
    struct stat st;
    if (fstat(f->fd, &st) != 0) return winErrorFromErrno(errno);
    *size = static_cast<uint64_t>(st.st_size);
    return 0;
}

void fsClose(File* f) {
    if (!f) return;
    close(f->fd);
    delete f;
}

int fsMapWhole(File* f, Mapping** out, char** view, size_t* size) {
    // The file up to its end as it is now.
    std::string text;
    if (int err = readWhole(f->fd, &text)) return err;
    if (text.empty()) return ERR_FILE_INVALID;
    Mapping* m = new Mapping{f->fd, f->path, text, text};
    *out = m;
    *view = &m->view[0];
    *size = text.size();
    return 0;
}

int fsMapCommit(Mapping* m, size_t offset, size_t n) {
    if (!m || offset > m->view.size() || n > m->view.size() - offset) return ERR_INVALID_PARAMETER;
    // Another writer's change anywhere in the file, or a new file in its place,
    // makes it another text than the one the view was taken from.
    struct stat named, opened;
    if (stat(m->path.c_str(), &named) != 0 || fstat(m->fd, &opened) != 0 || named.st_dev != opened.st_dev ||
        named.st_ino != opened.st_ino)
        return ERR_SHARING_VIOLATION;
    std::string now;
    if (readWhole(m->fd, &now) != 0 || now != m->known) return ERR_SHARING_VIOLATION;
    const off_t at = static_cast<off_t>(offset);
    errno = 0;
    if (pwrite(m->fd, m->view.data() + offset, n, at) != static_cast<ssize_t>(n))
        return errno != 0 ? winErrorFromErrno(errno) : ERR_DISK_FULL;
    m->known.replace(offset, n, m->view, offset, n);
    return 0;
}

void fsUnmap(Mapping* m) {
    if (!m) return;
    fdatasync(m->fd);
    delete m;
}

int fsAttributes(const char* path, unsigned* attrs) {
    struct stat st;
    if (stat(hostPath(path).c_str(), &st) != 0) return winErrorFromErrno(errno);
    *attrs = S_ISDIR(st.st_mode) ? static_cast<unsigned>(ATTR_DIRECTORY) : 0x80u;
    return 0;
}

// A copy is a file of the program's own: a pipe or a device at its host path
// `target` (which may never take the bytes, or take them away) is refused at
// once, as a link is. ERR_ACCESS_DENIED with errno set; else 0.
static int refuseNoFile(const std::string& target) {
    struct stat at;
    if (lstat(target.c_str(), &at) != 0 || S_ISREG(at.st_mode)) return 0;
    errno = S_ISDIR(at.st_mode) ? EISDIR : S_ISLNK(at.st_mode) ? ELOOP : EINVAL;
    return ERR_ACCESS_DENIED;
}

int fsCopyFile(const char* from, const char* to, bool failIfExists) {
    // A file is never copied onto itself (opening the target would empty it).
    if (fsSameFile(from, to)) return ERR_SHARING_VIOLATION;
    const std::string target = hostPath(to);
    if (int refused = refuseNoFile(target)) return refused;
    int err = 0;
    FILE* in = fsOpenStream(from, "rb", &err);
    if (!in) return err;
    struct stat st;
    unsigned permissions = fstat(fileno(in), &st) == 0 ? st.st_mode & 0777 : 0644;
    FILE* out = toolos::openFile(target.c_str(), failIfExists ? "wbx" : "wb", permissions);
    if (!out) {
        err = winErrorFromErrno(errno);
        fclose(in);
        return err;
    }
    char buf[65536];
    size_t k;
    int rc = 0;
    while (rc == 0 && (k = fread(buf, 1, sizeof buf, in)) > 0) {
        if (fwrite(buf, 1, k, out) != k) rc = winErrorFromErrno(errno);
    }
    if (rc == 0 && ferror(in)) rc = winErrorFromErrno(errno);
    fclose(in);
    if (rc != 0) {
        fsDiscardStream(out);
        return rc;
    }
    return fsCloseStream(out);
}

int fsDeleteFile(const char* path) {
    std::string p = hostPath(path);
    struct stat st;
    if (stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ERR_ACCESS_DENIED;
    return unlink(p.c_str()) == 0 ? 0 : winErrorFromErrno(errno);
}

bool fsSameFile(const char* a, const char* b) {
    struct stat sa, sb;
    if (stat(hostPath(a).c_str(), &sa) != 0 || stat(hostPath(b).c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

FILE* fsOpenStream(const char* path, const char* mode, int* err) {
    // A file it creates is no program: read and write, less the umask.
    FILE* f = toolos::openFile(hostPath(path).c_str(), mode, 0666);
    if (!f && err) *err = winErrorFromErrno(errno);
    return f;
}

FILE* fsOpenStreamLike(const char* path, const char* mode, const char* like, int* err) {
    struct stat st;
    std::string target = hostPath(path);
    if (stat(hostPath(like).c_str(), &st) != 0) {
        if (err) *err = winErrorFromErrno(errno);
        return nullptr;
    }
    if (int refused = refuseNoFile(target)) {
        if (err) *err = refused;
        return nullptr;
    }
    FILE* f = toolos::openFile(target.c_str(), mode, (st.st_mode & 0777) | S_IWUSR);
    if (!f && err) *err = winErrorFromErrno(errno);
    return f;
}

int fsLimitPermissions(const char* path, const char* like) {
    struct stat st, lk;
    std::string p = hostPath(path);
    if (lstat(p.c_str(), &st) != 0 || stat(hostPath(like).c_str(), &lk) != 0) return winErrorFromErrno(errno);
    if (!S_ISREG(st.st_mode)) return ERR_ACCESS_DENIED;
    mode_t limited = st.st_mode & lk.st_mode & 0777;
    if (limited == (st.st_mode & 0777)) return 0;
    return chmod(p.c_str(), limited) == 0 ? 0 : winErrorFromErrno(errno);
}

int fsCloseStream(FILE* f) { return toolos::closeFile(f) == 0 ? 0 : winErrorFromErrno(errno); }

void fsDiscardStream(FILE* f) { toolos::discardFile(f); }

struct Search {
    std::vector<FindData> entries;
    size_t next = 0;
};

int fsFindFirst(const char* pattern, Search** out, FindData* first) {
    std::string p = cpSlashes(pattern ? pattern : "");
    size_t slash = p.rfind('/');
    std::string folder = slash == std::string::npos ? "." : p.substr(0, slash);
    std::string mask = slash == std::string::npos ? p : p.substr(slash + 1);
    if (folder.empty()) folder = "/";
    if (mask == "*.*") mask = "*";
    std::string host = hostPath(folder.c_str());
    DIR* d = opendir(host.c_str());
    if (!d) return errno == ENOENT ? ERR_PATH_NOT_FOUND : winErrorFromErrno(errno);
    auto* s = new Search;
    while (struct dirent* e = readdir(d)) {
        if (fnmatch(mask.c_str(), e->d_name, FNM_CASEFOLD) != 0) continue;
        FindData fd{};
        if (strlen(e->d_name) >= sizeof fd.name) continue;  // not reachable with a Windows path
        strcpy(fd.name, e->d_name);
        struct stat st;
        std::string full = host + "/" + e->d_name;
        fd.isDirectory = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        s->entries.push_back(fd);
    }
    closedir(d);
    // A Windows folder lists its names in order, without regard to case.
    std::sort(s->entries.begin(), s->entries.end(), [](const FindData& a, const FindData& b) {
        int c = strcasecmp(a.name, b.name);
        return c != 0 ? c < 0 : strcmp(a.name, b.name) < 0;
    });
    if (s->entries.empty()) {
        delete s;
        return ERR_FILE_NOT_FOUND;
    }
    *first = s->entries[0];
    s->next = 1;
    *out = s;
    return 0;
}

int fsFindNext(Search* s, FindData* next) {
    if (s->next >= s->entries.size()) return ERR_NO_MORE_FILES;
    *next = s->entries[s->next++];
    return 0;
}

void fsFindClose(Search* s) { delete s; }

int fsMakePrivateTempDir(char* buf, size_t size) {
    const char* tmp = getenv("TMPDIR");
    std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    while (!base.empty() && base.back() == '/') base.pop_back();
    std::string name = base + "/Seqrun.XXXXXX";
    if (name.size() >= size) return ERR_INSUFFICIENT_BUFFER;
    strcpy(buf, name.c_str());
    // mkdtemp makes the folder with mode 0700 under a name no file had.
    if (mkdtemp(buf)) return 0;
    return errno == ENOENT ? ERR_PATH_NOT_FOUND : winErrorFromErrno(errno);  // as CreateDirectory
}

static int g_removeError;

static int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    if (remove(path) != 0 && g_removeError == 0) g_removeError = winErrorFromErrno(errno);
    return 0;
}

int fsRemoveTree(const char* path) {
    g_removeError = 0;
    // Depth first, and a link is an entry of its own (FTW_PHYS): nothing outside is reached.
    if (nftw(hostPath(path).c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS) != 0) return winErrorFromErrno(errno);
    return g_removeError;
}

int fsGetCurrentDir(char* buf, size_t size) {
    if (getcwd(buf, size)) return cpPathHeld(buf);
    return errno == ERANGE ? ERR_INSUFFICIENT_BUFFER : winErrorFromErrno(errno);
}

const char* fsLastSeparator(const char* path, bool backslashOnly) {
    const char* last = nullptr;
    for (const char* c = path; *c; c += cpCharLength(c))
        if (*c == '\\' || (*c == '/' && !backslashOnly)) last = c;
    return last;
}

int fsSetCurrentDir(const char* path) { return chdir(hostPath(path).c_str()) == 0 ? 0 : winErrorFromErrno(errno); }

}  // namespace plat
