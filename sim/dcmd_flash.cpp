// Controller firmware download: open (0x010F0100, mailbox word 0 the image size),
// chunks (0x010F0200, mailbox word 0 the chunk's offset), flash (0x010F0300) and
// close (0x010F0400).
//
// State in the controller's "flash" object:
//   "open", "size", "received" (bytes so far), "digest" (64-bit FNV-1a of the
//   bytes received, hex text), "components": [ {"tag", "version", "package"} ]
//   found in the chunks by the controller's "imageSignature";
//   "busy": true  - another download holds the flash: open answers 15;
//   "maxImageBytes" - larger images are refused with 14 (default 64 MiB);
//   "flashed": the digest of the last image written;
//   "nextPart": where the search for the next part begins (the last part's size after
//   where the search for it began; its header lies in the 64 KiB from there);
//   "unreadable": a part was not where the search for it looked first.
// Chunks must arrive in order and stay inside the announced size. An image whose parts
// the controller finds must be read whole: its parts follow one another from the first
// block to its end, else the flash is refused (0x11) and nothing is written. A flash writes the
// components' versions into the controller information: "APP " the firmware and the
// package version, "BIOS" and "BTBL" their versions.
#include <cstdio>
#include <cstring>
#include <vector>

#include "sim/SimCore.h"
#include "sim/StateCheck.h"
#include "sim/events.h"

namespace {

constexpr int kStFlashNoMemory = 0x0E;
constexpr int kStFlashBusy = 0x0F;
constexpr int kStImageCorrupt = 0x11;
constexpr uint64_t kDefaultMaxImage = 64ull << 20;
constexpr uint32_t kBlock = 0x10000;
constexpr uint32_t kProbes[] = {0x0000, 0x0020, 0x2020, 0xFF80};
constexpr uint32_t kHeaderBytes = 1084;

sim::Json& flashState(sim::Request& rq) {
    sim::Json& c = rq.controller();
    if (!c.contains("flash") || !c["flash"].is_object()) c["flash"] = sim::Json::object();
    return c["flash"];
}

std::string hex64(uint64_t v) {
    char buf[24];
    snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

constexpr uint64_t kFnvBasis = 0xCBF29CE484222325ull;

// The digest so far: up to 16 hexadecimal digits; anything else starts afresh.
uint64_t digestOf(const sim::Json& flash) {
    auto it = flash.find("digest");
    if (it == flash.end() || !it->is_string()) return kFnvBasis;
    const std::string& text = it->get_ref<const std::string&>();
    uint64_t h = 0;
    uint8_t digit;
    for (char c : text) {
        if (!sim::hexDigit(c, digit)) return kFnvBasis;
        h = h << 4 | digit;
    }
    return text.empty() || text.size() > 16 ? kFnvBasis : h;
}

uint64_t fnv1a(uint64_t h, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

uint32_t le32(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// A zero-terminated text at `at` of a header that lies whole in the chunk.
std::string headerText(const uint8_t* hdr, uint32_t at) {
    if (at >= kHeaderBytes) return std::string();
    const void* end = memchr(hdr + at, 0, kHeaderBytes - at);
    if (!end) return std::string();
    return std::string(reinterpret_cast<const char*>(hdr + at));
}

// The part a header describes, as a component.
sim::Json componentOf(const uint8_t* hdr) {
    sim::Json comp = {{"tag", std::string(reinterpret_cast<const char*>(hdr + 0x10), 4)},
                      {"version", headerText(hdr, le32(hdr + 0x1C))}};
    uint32_t kv = le32(hdr + 0x28);
    if (kv < le32(hdr + 0x18) && kv + 4 < kHeaderBytes) {
        for (uint32_t p = kv + 4; p < kHeaderBytes && hdr[p];) {
            std::string t = headerText(hdr, p);
            if (t.empty()) break;
            if (t.rfind("PACKAGE=", 0) == 0) {
                comp["package"] = t.substr(8);
                break;
            }
            p += static_cast<uint32_t>(t.size()) + 1;
        }
    }
    return comp;
}

// Components found as the image's reader finds them: a search begins at "nextPart" and
// probes each 64 KiB block from there; the next one begins the part's size after where
// this one began. A part whose header is not in the search's first block leaves bytes
// unread. A header across chunks is read with the end of the chunk before ("tail"); one
// cut off by the image's end reads zeros past it.
void findComponents(sim::Json& flash, const std::string& signature, uint32_t offset, const uint8_t* data,
                    uint32_t length) {
    std::vector<uint8_t> bytes;
    for (const auto& b : flash.value("tail", sim::Json::array()))
        bytes.push_back(b.is_number_unsigned() ? b.get<uint8_t>() : 0);
    if (bytes.size() > offset) bytes.clear();
    const uint64_t base = uint64_t(offset) - bytes.size();
    bytes.insert(bytes.end(), data, data + length);
    const uint64_t chunkEnd = uint64_t(offset) + length;
    const bool last = chunkEnd >= flash.value("size", uint64_t(0));
    const size_t keep = bytes.size() < kHeaderBytes - 1 ? bytes.size() : kHeaderBytes - 1;
    flash["tail"] = sim::Json(std::vector<uint8_t>(bytes.end() - static_cast<long>(keep), bytes.end()));
    if (last) bytes.resize(bytes.size() + kHeaderBytes, 0);
    if (signature.size() != 4) return;
    uint64_t from = flash.value("nextPart", uint64_t(0));
    for (bool found = true; found;) {
        found = false;
        // The blocks before the one of the data's start were searched with the chunks before.
        for (uint64_t block = base > from ? (base - from) / kBlock : 0; !found && from + block * kBlock < chunkEnd;
             ++block) {
            for (uint32_t probe : kProbes) {
                const uint64_t at = from + block * kBlock + probe;
                // A header the chunks before held whole was read with them.
                if (at < base || at + kHeaderBytes <= offset || at + (last ? 4 : kHeaderBytes) > chunkEnd) continue;
                const uint8_t* hdr = bytes.data() + (at - base);
                if (memcmp(hdr, signature.data(), 4) != 0) continue;
                const uint32_t size = le32(hdr + 0x18);
                if (block != 0) flash["unreadable"] = true;
                flash["components"].push_back(componentOf(hdr));
                // A part of no size ends the walk short of the image's end.
                if (size == 0) return;
                from += size;
                flash["nextPart"] = from;
                found = true;
                break;
            }
        }
    }
}

int flashOpen(sim::Request& rq) {
    sim::Json& flash = flashState(rq);
    if (flash.value("busy", false) || flash.value("open", false)) return kStFlashBusy;
    uint32_t size = rq.mbox[0];
    if (size == 0) return sim::kStInvalidParameter;
    if (size > flash.value("maxImageBytes", kDefaultMaxImage)) return kStFlashNoMemory;
    flash["open"] = true;
    flash["size"] = size;
    flash["received"] = 0;
    flash["digest"] = hex64(kFnvBasis);
    flash["components"] = sim::Json::array();
    flash.erase("nextPart");
    flash.erase("unreadable");
    flash.erase("tail");
    rq.markDirty();
    return sim::kStOk;
}

int flashDownload(sim::Request& rq) {
    sim::Json& flash = flashState(rq);
    if (!flash.value("open", false)) return sim::kStInvalidCmd;
    uint64_t received = flash.value("received", uint64_t(0));
    uint64_t size = flash.value("size", uint64_t(0));
    if (rq.mbox[0] != received || rq.length() == 0 || received + rq.length() > size) return sim::kStInvalidParameter;
    flash["digest"] = hex64(fnv1a(digestOf(flash), rq.data(), rq.length()));
    const sim::Json info = rq.controller().value("info", sim::Json::object());
    findComponents(flash, info.value("imageSignature", std::string("CV94")), rq.mbox[0], rq.data(), rq.length());
    flash["received"] = received + rq.length();
    rq.markDirty();
    return sim::kStOk;
}

int flashWrite(sim::Request& rq) {
    sim::Json& flash = flashState(rq);
    if (!flash.value("open", false) || flash.value("received", 0ull) != flash.value("size", 1ull))
        return sim::kStInvalidCmd;
    if (!flash.value("components", sim::Json::array()).empty() &&
        (flash.value("unreadable", false) || flash.value("nextPart", uint64_t(0)) != flash.value("size", uint64_t(0))))
        return kStImageCorrupt;
    sim::Json& c = rq.controller();
    sim::Json& info = c["info"];
    for (const auto& comp : flash.value("components", sim::Json::array())) {
        std::string tag = comp.value("tag", "");
        std::string version = comp.value("version", "");
        if (tag == "APP ") {
            info["firmwareVersion"] = version;
            if (comp.contains("package")) info["packageVersion"] = comp["package"];
        } else if (tag == "BIOS") {
            info["biosVersion"] = version;
        } else if (tag == "BTBL") {
            info["bootBlockVersion"] = version;
        }
    }
    flash["flashed"] = hex64(digestOf(flash));
    flash["open"] = false;
    flash.erase("tail");
    sim::logEvent(rq.system(), c, sim::Event::kFirmwareFlashed);
    rq.markDirty();
    return sim::kStOk;
}

int flashClose(sim::Request& rq) {
    sim::Json& flash = flashState(rq);
    if (flash.value("open", false)) {
        flash["open"] = false;
        flash.erase("tail");
        rq.markDirty();
    }
    return sim::kStOk;
}

}  // namespace

SIM_DCMD(0x010F0100, flashOpen);
SIM_DCMD(0x010F0200, flashDownload);
SIM_DCMD(0x010F0300, flashWrite);
SIM_DCMD(0x010F0400, flashClose);
