// Runs the built programs in a fresh temporary folder and captures their output.
#pragma once
#include <map>
#include <string>
#include <vector>

struct RunResult {
    std::string out;  // stdout bytes
    std::string err;  // stderr bytes
    int code = -1;    // exit status (0..255), or -1 when killed by a signal
};

// A temporary working folder, removed when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::string read(const std::string& name) const;  // "" when absent
    void write(const std::string& name, const std::string& data) const;
    bool exists(const std::string& name) const;
    std::vector<std::string> names() const;  // what the folder holds, sorted; dot files left out
private:
    std::string path_;
};

// Folder of the built Tarnix, libquarnlib.so and quarnsim.
std::string binDir();

// Runs program `prog` (a path, or a name looked up in binDir()) with `args` in `cwd`.
// `env` entries are added to the environment (an empty value unsets the variable);
// `input` is fed to standard input.
RunResult runProgram(const std::string& prog, const std::vector<std::string>& args, const std::string& cwd,
                     const std::map<std::string, std::string>& env = {}, const std::string& input = "");

// The environment entries that load the test library os_root (tests/preload/) into a
// run: the kernel's and the driver's files the tool reads are read from the folder
// `root` (/proc/version as ROOT/proc/version, ...), where the driver's device node
// is a regular file whose bytes answer the driver's request.
std::map<std::string, std::string> osRootEnv(const std::string& root);

// The environment entries that load the test library no_sleep (tests/preload/) into a
// run: the program's sleeps (a wait for the controller) return at once. With `log`,
// each sleep asked for adds a line to that file: its length in milliseconds.
std::map<std::string, std::string> noSleepEnv(const std::string& log = "");

// Runs Tarnix in `dir`, with the simulator state in `dir`.
RunResult runTarnix(const TempDir& dir, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env = {}, const std::string& input = "");

// Runs quarnsim in `dir` on the same state file as runTarnix.
RunResult runQuarnsim(const TempDir& dir, const std::vector<std::string>& args);

// A system of SAS disks of 2,000,000 blocks in one enclosure (252), slots 0 up,
// device ids from 8: `drives` per controller.
RunResult initSasDisks(const TempDir& dir, int drives = 8, int controllers = 1);

// Runs WinTarnix in `dir`, with the simulator state and the simulated Windows
// system (winsim.json) in `dir`.
RunResult runWinTarnix(const TempDir& dir, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env = {}, const std::string& input = "");
