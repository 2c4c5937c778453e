// Runs a piece of tool code in a forked child, in its own working folder, with
// standard input and output on pipes, so process-wide objects start fresh.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

class UtilTempDir {
public:
    UtilTempDir() {
        char tmpl[] = "/tmp/tarnix_util_XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~UtilTempDir() { std::filesystem::remove_all(path_); }
    UtilTempDir(const UtilTempDir&) = delete;
    UtilTempDir& operator=(const UtilTempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }
    void write(const std::string& name, const std::string& data) const {
        std::ofstream(file(name), std::ios::binary) << data;
    }

private:
    std::string path_;
};

// A started child: its stdin and stdout ends, and its id.
class UtilChild {
public:
    // body runs in the child inside dir; its return value is the exit status.
    UtilChild(const std::string& dir, const std::function<int()>& body) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) {
            abort();
        }
        signal(SIGPIPE, SIG_IGN);
        fflush(stdout);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[0]);
            close(in[1]);
            close(out[0]);
            close(out[1]);
            int rc = chdir(dir.c_str()) == 0 ? body() : 99;
            fflush(stdout);
            _exit(rc);
        }
        close(in[0]);
        close(out[1]);
        inFd_ = in[1];
        outFd_ = out[0];
    }
    ~UtilChild() {
        closeInput();
        if (outFd_ >= 0) {
            close(outFd_);
        }
        if (pid_ > 0) {
            waitpid(pid_, nullptr, 0);
        }
    }
    UtilChild(const UtilChild&) = delete;
    UtilChild& operator=(const UtilChild&) = delete;

    void send(const std::string& data) {
        if (::write(inFd_, data.data(), data.size()) < 0) {
            abort();
        }
    }
    void closeInput() {
        if (inFd_ >= 0) {
            close(inFd_);
            inFd_ = -1;
        }
    }
    // Reads until the output so far ends with marker, or until the time-out.
    std::string readUntil(const std::string& marker, int timeoutMs = 3000) {
        while (output_.size() < marker.size() ||
               output_.compare(output_.size() - marker.size(), marker.size(), marker) != 0) {
            if (!readSome(timeoutMs)) {
                break;
            }
        }
        return take();
    }
    // Reads to the end of the child's output and returns its exit status.
    int finish(std::string* rest) {
        while (readSome(5000)) {
        }
        *rest = take();
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    bool readSome(int timeoutMs) {
        pollfd p{outFd_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) {
            return false;
        }
        char buf[4096];
        ssize_t n = ::read(outFd_, buf, sizeof buf);
        if (n <= 0) {
            return false;
        }
        output_.append(buf, static_cast<size_t>(n));
        return true;
    }
    std::string take() {
        std::string s;
        s.swap(output_);
        return s;
    }

    pid_t pid_ = -1;
    int inFd_ = -1;
    int outFd_ = -1;
    std::string output_;
};

// Runs body in a child with the given standard input; returns its output and status.
inline std::string runUtilChild(const std::string& dir, const std::string& input, const std::function<int()>& body,
                                int* status = nullptr) {
    UtilChild child(dir, body);
    child.send(input);
    child.closeInput();
    std::string out;
    int rc = child.finish(&out);
    if (status) {
        *status = rc;
    }
    return out;
}
