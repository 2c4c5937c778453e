/*
 * Builds a throwaway system in a temporary folder and runs the host program inside it. The
 * constructor lays out the folders, copies the programs and writes a default winsim.json. Tests
 * then patch that file, start the host, which gets its path through the environment, and read the
 * file again to see what was stored. That file is the state shared between runs of one rig, so
 * patches and stored values carry over from run to run.
 */
#include "tests/hwprobe/hwprobe_fixture.h"

#include <sys/stat.h>

static void copyFile(const std::string& from, const TempDir& dir, const std::string& to) {
    FILE* in = fopen(from.c_str(), "rb");
    // A missing source is skipped without a message, so the rig is then built without that file.
    if (!in) return;
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0) data.append(buf, n);
    fclose(in);
    dir.write(to, data);
    chmod(dir.file(to).c_str(), 0755);
}

HwprobeRig::HwprobeRig(bool hbaLibrary) {
    mkdir(root_.file("bin").c_str(), 0755);
    mkdir(root_.file("work").c_str(), 0755);
    mkdir(root_.file("C").c_str(), 0755);
    copyFile(binDir() + "/HwprobeHost", root_, "bin/HwprobeHost");
    copyFile(binDir() + "/libHwprobe.so", root_, "bin/libHwprobe.so");
    copyFile(binDir() + "/libKobhw.so", root_, "bin/libKobhw.so");
    copyFile(binDir() + "/standins/libKmrpSim.so", root_, "bin/libKmrpSim.so");
    if (hbaLibrary) copyFile(binDir() + "/standins/libHbaApi.so", root_, "bin/libHbaApi.so");
    root_.write("winsim.json", R"({"registry": {"defaultView": 32}, "system": {"arch": "x86", "version": "6.1"},
        "com": {"classes": {"{3F6A2C81-94D7-4B1E-A05C-7E2D19B84F63}": "KmrpSim.dll"}}})");
}

// Parsing without exceptions: broken text gives a discarded value instead of ending the test.
nlohmann::json HwprobeRig::state() const { return nlohmann::json::parse(root_.read("winsim.json"), nullptr, false); }

void HwprobeRig::system(const std::string& patch) const {
    nlohmann::json s = state();
    // Merging keeps members the patch does not name, replaces arrays whole and removes a member
    // set to null.
    s.merge_patch(nlohmann::json::parse(patch));
    root_.write("winsim.json", s.dump(2));
}

nlohmann::json HwprobeRig::frameworkKey() const {
    nlohmann::json s = state();
    const char* key = "HKLM\\SOFTWARE\\Morvath\\Velnor Suite\\Varnel";
    if (s.contains("registry") && s["registry"].contains("view32") && s["registry"]["view32"].contains(key))
        return s["registry"]["view32"][key];
    return nlohmann::json::object();
}

RunResult HwprobeRig::run(const std::vector<std::string>& args, std::map<std::string, std::string> env,
                          const std::string& bin) const {
    // emplace does not overwrite, so a value passed by the caller wins over the defaults set here.
    env.emplace("TARNIX_WINSIM", root_.file("winsim.json"));
    env.emplace("TARNIX_WINROOT", root_.path());
    env.emplace("TARNIX_CLOCK", "1800000000");
    env.emplace("PROCESSOR_ARCHITEW6432", "");
    for (const char* v : {"CHASSISID", "SACHNUMMER", "CHASSISMODEL", "SYSTEMMODEL", "KMRP_VERSION"}) env.emplace(v, "");
    // The lists the plug-in hands to its host live as long as the host process, as they
    // do in the setup engine; the host does not free them before it ends.
    env.emplace("ASAN_OPTIONS", "detect_leaks=0");
    RunResult r = runProgram(root_.file(bin + "/HwprobeHost"), args, root_.file("work"), env);
    r.out = normalise(r.out);
    r.err = normalise(r.err);
    return r;
}

std::string HwprobeRig::normalise(std::string text) const {
    std::string p = root_.path();
    std::string winP = p;
    for (char& c : winP)
        if (c == '/') c = '\\';
    // Covers both the slash and the backslash spelling of the root, so expected texts can say
    // $ROOT.
    for (const std::string& from : {p, winP})
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
            text.replace(at, from.size(), "$ROOT");
    return text;
}

std::string kobhw(const std::string& model, const std::string& board, const std::string& chassis) {
    nlohmann::json wmi = nlohmann::json::object(), smbios = nlohmann::json::object();
    // Empty arguments are left out, so merging this text keeps an earlier value instead of
    // clearing it.
    if (!model.empty()) wmi["0"] = model;
    if (!board.empty()) smbios["1"] = board;
    if (!chassis.empty()) wmi["2"] = chassis;
    return nlohmann::json{{"kobhw", {{"wmi", wmi}, {"smbios", smbios}}}}.dump();
}
