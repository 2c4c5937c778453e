/*
 * Runs Seqrun in a package folder of its own, with the simulated system state in a second folder.
 * The constructor puts the helper script in place, argFile writes the input, run starts the
 * program and waits for its result, and argText and log read back what it left, with line ends and
 * paths made comparable.
 */
#include "tests/seqrun/seqrun_fixture.h"

#include <sys/stat.h>

static void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    // The search resumes past the inserted text; otherwise "\n" to "\r\n" would find its own
    // newline again and never end.
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
}

SeqrunPackage::SeqrunPackage() {
    // rc.cmd N [words...]: notes its arguments and exits with N.
    pkg_.write("rc.cmd", "#!/bin/sh\necho \"rc.cmd $*\" >> ran.txt\nexit ${1:-0}\n");
    chmod(pkg_.file("rc.cmd").c_str(), 0755);
}

void SeqrunPackage::argFile(const std::string& text, const std::string& name, bool raw) const {
    std::string t = text;
    if (!raw) replaceAll(t, "\n", "\r\n");
    pkg_.write(name, t);
}

std::string SeqrunPackage::argText(const std::string& name) const {
    std::string t = pkg_.read(name);
    replaceAll(t, "\r\n", "\n");
    return t;
}

std::string SeqrunPackage::normalise(std::string text) const {
    replaceAll(text, binDir() + "/Seqrun", "$BIN");
    replaceAll(text, pkg_.path(), "$PKG");
    replaceAll(text, sys_.path(), "$SYS");
    return text;
}

std::string SeqrunPackage::log(const std::string& folder) const {
    return normalise(folder.empty() ? pkg_.read("Seqrun.log") : sys_.read(folder + "/Seqrun.log"));
}

RunResult SeqrunPackage::run(const std::vector<std::string>& args, std::map<std::string, std::string> env,
                             const std::string& cwd) const {
    // emplace keeps an entry the caller passed, so a test can point TARNIX_WINSIM elsewhere.
    env.emplace("TARNIX_WINSIM", sys_.file("winsim.json"));
    env.emplace("TARNIX_WINROOT", sys_.path());
    env.emplace("TARNIX_CLOCK", "1800000000");
    env.emplace("TZ", "UTC");
    return runProgram(binDir() + "/Seqrun", args, cwd.empty() ? pkg_.path() : cwd, env);
}

std::string argWith(const std::string& sections) {
    return "[Runtime]\n# package folder\nFILES=rc.cmd\nFWPATH=.\n" + sections;
}
