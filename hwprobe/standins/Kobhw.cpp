// Stand-in for the hardware-information library: the items come from the
// simulated system state,
//   "kobhw": {"wmi": {"0": "model", "1": "board", "2": "chassis"}, "smbios": {...}}
// An item that is absent (or null) fails; an item given as
// {"status": n, "text": "..."} answers n with that text.
#include "hwprobe/Kobhw.h"
#include "platform/linux/simstate.h"

#include <cstring>
#include <string>

static int answer(const char* source, int item, char* buf, int size) {
    nlohmann::json state;
    if (plat::simLoad(state) != 0) return 0;  // a refused state answers nothing
    auto k = state.find("kobhw");
    if (k == state.end() || !k->is_object()) return 0;
    auto s = k->find(source);
    if (s == k->end() || !s->is_object()) return 0;
    auto v = s->find(std::to_string(item));
    if (v == s->end() || v->is_null()) return 0;
    int status = 1;
    std::string text;
    if (v->is_string()) {
        text = v->get<std::string>();
    } else if (v->is_object()) {
        status = v->value("status", 1);
        text = v->value("text", "");
    } else {
        return 0;
    }
    if (size <= 0) return 0;
    size_t n = text.size() < size_t(size) - 1 ? text.size() : size_t(size) - 1;
    memcpy(buf, text.data(), n);
    buf[n] = '\0';
    return status;
}

extern "C" __attribute__((visibility("default"))) int WMISystemInfo(int item, char* buf, int size) {
    return answer("wmi", item, buf, size);
}

extern "C" __attribute__((visibility("default"))) int SMBIOSSystemInfo(int item, char* buf, int size) {
    return answer("smbios", item, buf, size);
}
