// A package folder for Seqrun runs: the argument file, helper scripts and a
// simulated Windows system state kept outside the package folder.
#pragma once
#include "tests/e2e/harness.h"

#include <map>
#include <string>
#include <vector>

class SeqrunPackage {
public:
    SeqrunPackage();
    const TempDir& dir() const { return pkg_; }
    const TempDir& sys() const { return sys_; }
    // Writes "wq.arg" (or `name`); each "\n" becomes "\r\n" unless raw.
    void argFile(const std::string& text, const std::string& name = "wq.arg", bool raw = false) const;
    // The argument file with "\r\n" read back as "\n".
    std::string argText(const std::string& name = "wq.arg") const;
    // The log with the folder and program paths replaced by $PKG, $SYS and $BIN.
    std::string log(const std::string& folder = "") const;
    std::string ran() const { return pkg_.read("ran.txt"); }  // lines the helper scripts wrote
    void state(const std::string& json) const { sys_.write("winsim.json", json); }
    std::string stateText() const { return sys_.read("winsim.json"); }
    // Runs Seqrun in the package folder (or `cwd`) with a fixed clock.
    RunResult run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {},
                  const std::string& cwd = "") const;
    std::string normalise(std::string text) const;
private:
    TempDir pkg_;
    TempDir sys_;
};

// "[Runtime]" section with FWPATH=. followed by the given sections.
std::string argWith(const std::string& sections);
