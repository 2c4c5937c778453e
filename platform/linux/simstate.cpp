#include "platform/linux/simstate.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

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
    std::ifstream in(statePath());
    if (!in) return nlohmann::json::object();
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    return j.is_object() ? j : nlohmann::json::object();
}

void simSave(const nlohmann::json& state) {
    std::string tmp = statePath() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << state.dump(2) << "\n";
        if (!out) return;
    }
    rename(tmp.c_str(), statePath().c_str());
}

}  // namespace plat
