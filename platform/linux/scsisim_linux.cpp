/*
 * Builds the list of simulated SCSI adapters once, from the system state or else from the
 * controller simulator, and answers two I/O controls on them. Inquiry requests are answered from
 * the adapter's own list of logical units. Miniport requests are checked, translated into the
 * simulator's command blocks, passed through quarnlibCall and written back into the caller's
 * frame. The simulator library is loaded on first use and kept, as is the adapter list, so later
 * state changes don't alter the adapters, while the class error is read anew at each call.
 */
#include "platform/linux/scsisim.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>

#include "platform/clock.h"
#include "platform/device.h"
#include "platform/winerr.h"
#include "sim/LibBlock.h"
#include "platform/linux/simstate.h"

namespace plat {

namespace {

typedef int (*LibEntry)(void*);

// The static initializer runs once, so a failed load is remembered too and not tried again. The
// library is never closed, because the entry point kept here lies in it.
LibEntry libEntry() {
    static LibEntry entry = [] {
        // Beside the program (its run path), never the current folder.
        void* h = dlopen("libquarnlib.so", RTLD_LAZY);
        LibEntry e = h ? reinterpret_cast<LibEntry>(dlsym(h, "ProcessLibCommand")) : nullptr;
        // The simulator may follow this program's clock (a test's virtual one).
        typedef void (*FollowClock)(time_t(*)());
        // Set before the init request below, so that the simulator has this clock from its first
        // command. A library without this function is used as it is.
        if (FollowClock follow = h ? reinterpret_cast<FollowClock>(dlsym(h, "QuarnSimFollowClock")) : nullptr)
            follow(clockNow);
        if (e) {
            uint8_t data[68] = {};
            sim::LibBlock b = {};
            b.cmdType = sim::kGroupLibrary;
            b.cmd = sim::kReqInit;
            b.dataSize = sizeof data;
            b.dataAddr = data;
            // Called directly: quarnlibCall would enter libEntry again while its static is still
            // being initialized.
            e(&b);
        }
        return e;
    }();
    return entry;
}

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Little-endian whatever the host: 1C 00 00 00 reads as 28. The top byte is widened to unsigned
// first, since shifting it as an int could overflow into the sign bit.
uint32_t u32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Lowercases the instance id and turns its backslashes into '#', so "PCI\\VEN_1D93" becomes
// "pci#ven_1d93" after the "\\\\?\\" prefix. The index goes into the "#port" part.
std::string interfacePathFor(const std::string& instanceId, size_t index) {
    char tail[96];
    snprintf(tail, sizeof tail, "#port%zu#{2accfe60-c130-11d2-b082-00a0c91efb8b}", index);
    std::string p = "\\\\?\\";
    for (char c : instanceId) p += c == '\\' ? '#' : char(tolower(static_cast<unsigned char>(c)));
    return p + tail;
}

// One adapter per simulated controller, with the controller's PCI ids.
std::vector<SimAdapter> adaptersOfSimulator() {
    std::vector<SimAdapter> out;
    uint8_t list[sim::kCtrlListSize] = {};
    sim::LibBlock b = {};
    b.cmdType = sim::kGroupLibrary;
    b.cmd = sim::kReqCtrlList;
    b.dataSize = sizeof list;
    b.dataAddr = list;
    if (quarnlibCall(&b) != 0) return out;
    uint16_t count = u16(list);
    // The list buffer has a fixed size, so the reported count is capped before it drives the reads
    // below.
    if (count > sim::kCtrlListMax) count = sim::kCtrlListMax;
    for (uint16_t i = 0; i < count; ++i) {
        // The count takes the start of the list and the ids follow from offset 4, four bytes each:
        // id 2 is at offset 12.
        uint32_t id = u32(list + 4 + 4 * i);
        std::vector<uint8_t> info(sim::kCtrlInfoSize);
        sim::LibBlock c = {};
        c.cmdType = sim::kGroupCtrl;
        c.cmd = sim::kReqCtrlInfo;
        c.ctrlId = id;
        c.dataSize = sim::kCtrlInfoSize;
        c.dataAddr = info.data();
        // A controller that gives no information is left out. The instance id keeps the
        // controller's position `i`, but the port number counts the adapters kept: if controller 0
        // fails, controller 1 has "0001" and port 0.
        if (quarnlibCall(&c) != 0) continue;
        SimAdapter a;
        char hw[96];
        // The word at offset 6 is printed before the one at 4, as SUBSYS has the subsystem id
        // ahead of its vendor.
        snprintf(hw, sizeof hw, "PCI\\VEN_%04X&DEV_%04X&SUBSYS_%04X%04X&REV_01", u16(&info[0]), u16(&info[2]),
                 u16(&info[6]), u16(&info[4]));
        a.hardwareId = hw;
        char inst[32];
        snprintf(inst, sizeof inst, "\\4&1&0&%04X", unsigned(i));
        std::string base = hw;
        // The instance id carries no revision. The find cannot miss, since the format above puts
        // "&REV_" there.
        base.resize(base.find("&REV_"));
        a.instanceId = base + inst;
        a.interfacePath = interfacePathFor(a.instanceId, out.size());
        a.controller = id;
        a.luns.push_back({1, 0x40, 0});
        out.push_back(a);
    }
    return out;
}

std::vector<SimAdapter> loadAdapters() {
    nlohmann::json state;
    if (simLoad(state) != 0) return {};  // a refused state: no adapter (the class itself fails)
    nlohmann::json scsi = state.value("scsi", nlohmann::json::object());
    if (!scsi.is_object() || !scsi.contains("adapters")) return adaptersOfSimulator();
    std::vector<SimAdapter> out;
    const nlohmann::json& list = scsi["adapters"];
    // An "adapters" entry that is present but empty or no array means no adapters; only its
    // absence brings in the simulator's list.
    if (!list.is_array()) return out;
    for (const auto& j : list) {
        if (!j.is_object()) continue;
        SimAdapter a;
        a.hardwareId = j.value("hardwareId", std::string());
        char inst[32];
        snprintf(inst, sizeof inst, "\\5&2&0&%04X", unsigned(out.size()));
        // Made from the hardware id even when "noHardwareId" is set; that flag only clears
        // hasHardwareId.
        a.instanceId = a.hardwareId + inst;
        a.hasHardwareId = !j.value("noHardwareId", false);
        a.hasInterface = !j.value("noInterface", false);
        a.interfacePath = interfacePathFor(a.instanceId, out.size());
        a.openError = j.value("openError", 0);
        a.miniportError = j.value("miniportError", 0);
        a.ignoresRequests = j.value("ignoresRequests", false);
        a.controller = j.contains("controller") ? j["controller"].get<int64_t>() : -1;
        // Entries that are not triples are dropped, and an empty array leaves the adapter without
        // logical units. The default unit applies only when "luns" is missing or no array.
        if (j.contains("luns") && j["luns"].is_array()) {
            for (const auto& l : j["luns"])
                if (l.is_array() && l.size() == 3)
                    a.luns.push_back({l[0].get<uint8_t>(), l[1].get<uint8_t>(), l[2].get<uint8_t>()});
        } else {
            a.luns.push_back({1, 0x40, 0});
        }
        out.push_back(a);
    }
    return out;
}

// IOCTL_SCSI_GET_INQUIRY_DATA: the adapter's buses and logical units.
int inquiryData(const SimAdapter& a, uint8_t* out, uint32_t outSize, uint32_t* returned) {
    // The bus count is the highest path id plus one, so unused lower paths get an empty bus entry.
    // The single unit {1, 0x40, 0} gives 2 buses and 4 + 16 + 48 = 68 bytes, with its descriptor
    // at offset 20.
    uint8_t buses = 0;
    for (const auto& l : a.luns) buses = uint8_t(l[0] + 1 > buses ? l[0] + 1 : buses);
    const uint32_t kLunSize = 48;  // SCSI_INQUIRY_DATA with 36 bytes of inquiry data
    uint32_t need = 4 + 8u * buses + kLunSize * uint32_t(a.luns.size());
    if (outSize < need) return ERR_INSUFFICIENT_BUFFER;
    memset(out, 0, need);
    out[0] = buses;
    uint32_t next = 4 + 8u * buses;
    for (uint8_t b = 0; b < buses; ++b) {
        uint8_t* bus = out + 4 + 8 * b;
        uint8_t* prevLink = nullptr;
        for (const auto& l : a.luns) {
            if (l[0] != b) continue;
            uint8_t* d = out + next;
            d[0] = l[0];
            d[1] = l[1];
            d[2] = l[2];
            d[3] = 1;
            put32(d + 4, 36);
            d[12] = 0x0C;  // storage array controller device
            // Links are offsets from the start of the buffer: the bus entry points to its first
            // unit, and each unit to the next on that bus. The last link stays zero from the
            // memset, which ends the chain.
            if (prevLink) put32(prevLink, next);
            else put32(bus + 4, next);
            prevLink = d + 8;
            bus[0]++;
            next += kLunSize;
        }
    }
    if (returned) *returned = need;
    return ERR_SUCCESS;
}

// IOCTL_SCSI_MINIPORT: checks the request header, hands the frame to the
// controller simulator and writes the answer back as the driver does.
int miniport(const SimAdapter& a, const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t outSize,
             uint32_t* returned) {
    if (a.miniportError) return a.miniportError;
    const uint32_t kHeader = 28, kData = 188;
    // The answer is built over a copy of the request, so the output must hold at least the whole
    // input. 188 bytes are the 28-byte header and a 160-byte frame; data follows.
    if (!in || !out || inSize < kData || outSize < inSize) return ERR_INVALID_PARAMETER;
    if (u32(in) != kHeader || memcmp(in + 4, "KORVIDEX", 8) != 0) return ERR_INVALID_PARAMETER;
    uint32_t length = u32(in + 24);
    // The stated length covers frame and data without the header: with 700 bytes of input it may
    // be 160 to 672.
    if (length < kData - kHeader || length > inSize - kHeader) return ERR_INVALID_PARAMETER;
    // Both pointers may be the same buffer; from here on only `out` is used.
    if (out != in) memcpy(out, in, inSize);
    if (returned) *returned = inSize;
    // Succeeds with the signature left in the header, by which a caller can tell this from a
    // request that was taken, where it is zeroed.
    if (a.ignoresRequests) return ERR_SUCCESS;

    uint8_t* frame = out + kHeader;
    uint32_t dataLength = u32(frame + 20);
    uint8_t direction = uint8_t((u16(frame + 16) >> 3) & 3);
    uint8_t* data = out + kData;
    int rc;
    if (a.controller < 0) {
        // The refusal goes into the frame's status byte; the I/O control itself still succeeds.
        rc = 0x0C;  // no firmware behind this adapter: invalid command
    } else if (frame[0] == 5) {
        // The data must fit in what the length leaves after the frame: at most 512 bytes for a
        // length of 672. This bounds the buffer handed to the simulator.
        if (dataLength > length - (kData - kHeader)) return ERR_INVALID_PARAMETER;
        sim::DcmdBlock d = {};
        d.dataLength = dataLength;
        d.opcode = u32(frame + 24);
        d.controlCode = u32(out + 16);
        d.direction = direction;
        for (int i = 0; i < 3; ++i) d.mbox[i] = u32(frame + 28 + 4 * i);
        d.buffer = data;
        sim::LibBlock b = {};
        b.cmdType = sim::kGroupFirmware;
        b.cmd = sim::kReqDcmd;
        b.ctrlId = uint32_t(a.controller);
        b.dataSize = sizeof d;
        b.dataAddr = &d;
        rc = quarnlibCall(&b);
        // The mailbox words are copied back so that the caller sees what the simulator changed in
        // them.
        for (int i = 0; i < 3; ++i) put32(frame + 28 + 4 * i, d.mbox[i]);
    } else if (frame[0] == 4) {
        if (dataLength > length - (kData - kHeader)) return ERR_INVALID_PARAMETER;
        // The simulator takes the block and its data as one piece of memory, the data directly
        // after the block, so they are copied in and, after the call, out again.
        std::vector<uint8_t> mem(sizeof(sim::PassThroughBlock) + dataLength);
        auto* p = reinterpret_cast<sim::PassThroughBlock*>(mem.data());
        p->deviceId = frame[4];
        p->one = 1;
        p->lun = frame[5];
        p->direction = direction;
        p->timeout = uint16_t(u32(out + 12));
        // The copy below always takes 16 bytes, so a larger stated length, say 20, is cut to 16.
        p->cdbLength = frame[6] > 16 ? 16 : frame[6];
        memcpy(p->cdb, frame + 32, 16);
        p->dataLength = dataLength;
        memcpy(mem.data() + sizeof *p, data, dataLength);
        sim::LibBlock b = {};
        b.cmdType = sim::kGroupFirmware;
        b.cmd = sim::kReqPassThrough;
        b.ctrlId = uint32_t(a.controller);
        b.deviceId = p->deviceId;
        b.dataSize = uint32_t(mem.size());
        b.dataAddr = mem.data();
        rc = quarnlibCall(&b);
        memcpy(data, mem.data() + sizeof *p, dataLength);
        frame[3] = p->scsiStatus;
    } else {
        rc = 0x01;  // invalid command
    }
    // The frame's status is a single byte; a result outside it is reported as an error of the I/O
    // control instead.
    if (rc < 0 || rc > 0xFF) return ERR_GEN_FAILURE;  // the library itself failed
    frame[2] = uint8_t(rc);
    memset(out + 4, 0, 8);  // the driver took the request
    return ERR_SUCCESS;
}

}  // namespace

int quarnlibCall(void* block) {
    LibEntry e = libEntry();
    return e ? e(block) : 1;
}

// Built on first use and never changed after, so references to the adapters stay valid while the
// program runs.
const std::vector<SimAdapter>& simAdapters() {
    static const std::vector<SimAdapter> adapters = loadAdapters();
    return adapters;
}

// A state that cannot be loaded fails the class with that error, whereas simAdapters then gives an
// empty list.
int simAdapterClassError() {
    nlohmann::json state;
    if (int err = simLoad(state)) return err;
    nlohmann::json scsi = state.value("scsi", nlohmann::json::object());
    return scsi.is_object() ? scsi.value("classError", 0) : 0;
}

int adapterIoControl(const SimAdapter& a, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                     uint32_t* returned) {
    // Cleared first, so that an unknown code or a short inquiry buffer reports no bytes.
    if (returned) *returned = 0;
    switch (code) {
    case IOCTL_SCSI_GET_INQUIRY_DATA: return inquiryData(a, static_cast<uint8_t*>(out), outSize, returned);
    case IOCTL_SCSI_MINIPORT:
        return miniport(a, static_cast<const uint8_t*>(in), inSize, static_cast<uint8_t*>(out), outSize, returned);
    default: return ERR_INVALID_FUNCTION;
    }
}

}  // namespace plat
