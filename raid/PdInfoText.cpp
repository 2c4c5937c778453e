// Drive information texts.
#include "raid/PdInfoText.h"
#include "util/NumText.h"
#include "raid/TextBuf.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Byte view of the record for values read by offset. Those offsets depend on the exact layout of
// PdInfo, so moving its fields changes what is printed.
const uint8_t* raw(const PdInfo& info) { return reinterpret_cast<const uint8_t*>(&info); }

// Each text carries its own line end, so callers add no newline after it.
const char* speedText(uint8_t code) {
    switch (code) {
    case 1: return "1.5Gb/s \n";
    case 2: return "3.0Gb/s \n";
    case 3: return "6.0Gb/s \n";
    case 4: return "12.0Gb/s \n";
    default: return "Unknown \n";
    }
}

const char* piTypeName(unsigned t) {
    static const char* const names[] = {"No PI",          "PI with type 1", "PI with type 2", "PI with type 3",
                                        "PI with type 4", "PI with type 5", "PI with type 6", "PI with type 7"};
    // The mask keeps the index within the eight names; 9, for instance, gives entry 1.
    return names[t & 7];
}

// The low four bits of pathFlags mark passive paths, one bit per path. Bit 7 has another use and
// must stay out of this test.
bool anyPassive(const PdInfo& info) { return (info.pathFlags & 0x0F) != 0; }

// The described paths: the record holds two SAS addresses.
unsigned describedPaths(const PdInfo& info) { return info.pathCount < 2 ? info.pathCount : 2; }

}  // namespace

// Takes a plain code. Callers holding interfaceCode must shift it first, since the type sits in
// its high four bits: 0x30 becomes 3, SATA.
const char* pdInterfaceName(unsigned code) {
    switch (code) {
    case 1: return "Parallel SCSI";
    case 2: return "SAS";
    case 3: return "SATA";
    case 4: return "FC";
    default: return "Unknown";
    }
}

const char* pdStateName(uint16_t state, uint8_t power) {
    // Maps the power byte to a name index: 0 is spun up, 255 is in transition, and everything
    // between counts as spun down. Just states 0, 2 and 24 use it; the other names ignore power.
    int p = power == 0 ? 0 : (power == 255 ? 1 : 2);
    switch (state) {
    case 0: {
        static const char* const n[] = {"Unconfigured(good), Spun Up", "Unconfigured(good), Transition",
                                        "Unconfigured(good), Spun down"};
        return n[p];
    }
    case 1: return "Unconfigured(bad)";
    case 2: {
        static const char* const n[] = {"Hotspare, Spun Up", "Hotspare, Transition", "Hotspare, Spun down"};
        return n[p];
    }
    case 16: return "Offline";
    case 17: return "Failed";
    case 20: return "Rebuild";
    case 24: {
        static const char* const n[] = {"Online, Spun Up", "Online, Transition", "Online, Spun down"};
        return n[p];
    }
    case 32: return "Copyback";
    case 64: return "JBOD";
    case 128: return "UnConfigured - shielded";
    case 130: return "Hot Spare - shielded";
    case 144: return "Configured - shielded";
    default: return "Unknown";
    }
}

// Writes the drive's name for SAS or SATA and leaves out untouched when the interface is something
// else or no matching designator is found. The caller must therefore pass a zeroed buffer. The
// longest SAS copy is 116 bytes plus a terminator, as the earliest name starts at byte 12 of 128.
void pdWwnText(const PdInfo& info, char* out) {
    uint8_t page[128];
    // The two 64-byte halves are joined so that a designator lying across the boundary can be read
    // in one piece.
    memcpy(page, info.vpd83First, 64);
    memcpy(page + 64, info.vpd83Second, 64);
    if (info.idInterfaceCode == 2) {
        int remaining = page[3];
        size_t pos = 4;
        // The length byte can claim up to 255 bytes while the page has 128, so the second test
        // keeps each 4-byte designator header inside the array.
        while (remaining > 0 && pos + 4 <= sizeof(page)) {
            unsigned len = page[pos + 3];
            // The low four bits of this byte are the designator type, and 8 is a SCSI name string.
            // The walk continues after a match, so a later one overwrites an earlier one.
            if ((page[pos + 1] & 0x0F) == 8) {
                // The name starts 8 bytes into the designator; copy only what the page holds.
                size_t from = pos + 8;
                size_t n = 0;
                // With pos 108 and len 20, from is 116 and 12 bytes are left, so 12 are copied
                // instead of 20.
                if (from < sizeof(page)) n = sizeof(page) - from < len ? sizeof(page) - from : len;
                memcpy(out, page + from, n);
                out[n] = '\0';
            }
            remaining -= static_cast<int>(len + 4);
            // Skips the 4-byte header as well as the body, so even a zero length moves the walk
            // forward and the loop ends.
            pos += len + 4;
        }
    } else if (info.idInterfaceCode == 3) {
        // Each call writes two digits and a terminator that the next call overwrites, giving 16
        // digits and one final terminator.
        for (int i = 0; i < 8; ++i) sprintf(out + 2 * i, "%02X", page[8 + i]);
    }
}

// Writes exactly 68 characters without a terminator: serial number at 0 to 19, model at 20 to 59,
// firmware revision at 60 to 67. Readers must go by these positions and lengths.
void pdIdentifyToText(const uint8_t* id, char* out) {
    size_t k = 0;
    // ATA identify strings store the two characters of each word in reverse, so bytes "BA" come
    // out as "AB". The index k is shared by the three calls, which packs the pieces without gaps;
    // their order fixes the layout.
    auto swapped = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; i += 2) {
            out[k++] = static_cast<char>(id[i + 1]);
            out[k++] = static_cast<char>(id[i]);
        }
    };
    swapped(20, 40);  // serial number
    swapped(54, 94);  // model number
    swapped(46, 54);  // firmware revision
}

void pdIdentityText(const PdInfo& info, PdTextSource& src, char* buf, size_t cap) {
    TextBuf t(buf, cap);
    // Tape devices get a short text of their own and return before any of the disk lines.
    if (info.scsiDeviceType == 1) {
        t.add("Device Id: %d\n", info.deviceId);
        t.add("Inquiry Data: ");
        t.addChars(info.inquiry + 8, 48, true);
        t.add("\n");
        t.add("SCSI Device Type : Tape\n");
        t.add("Interface Type: %s\n", pdInterfaceName(info.idInterfaceCode));
        switch (info.linkSpeed) {
        case 1: t.add("Link Speed: 1.5Gb/s \n"); break;
        case 2: t.add("Link Speed: 3.0Gb/s \n"); break;
        case 3: t.add("Link Speed: 6.0Gb/s \n"); break;
        case 4: t.add("Link Speed: 12.0Gb/s \n"); break;
        default: t.add("Link Speed: Unknown \n"); break;
        }
        return;
    }
    // 0xFFFF stands for no enclosure and would otherwise print as 65535.
    if (info.enclosureId == 0xFFFF) t.add("Enclosure Device ID: %s\n", "N/A");
    else t.add("Enclosure Device ID: %d\n", info.enclosureId);
    t.add("Slot Number: %d\n", info.slotNumber);
    uint8_t dg = 0, span = 0, arm = 0;
    if (src.findDrivePosition(&dg, &span, &arm) == 0)
        t.add("Drive's postion: DiskGroup: %d, Span: %d, Arm: %d\n", dg, span, arm);
    t.add("Enclosure position: %d\n", info.enclosurePosition);
    t.add("Device Id: %d\n", info.deviceId);
    char wwn[512];
    // pdWwnText may write nothing, and the zeroes then make the WWN line print blank.
    memset(wwn, 0, sizeof(wwn));
    pdWwnText(info, wwn);
    t.add("WWN: %s\n", wwn);
    t.add("Sequence Number: %d\n", info.sequenceNumber);
    t.add("Media Error Count: %lu\n", static_cast<unsigned long>(info.mediaErrorCount));
    t.add("Other Error Count: %lu\n", static_cast<unsigned long>(info.otherErrorCount));
    t.add("Predictive Failure Count: %lu\n", static_cast<unsigned long>(info.predictiveFailureCount));
    t.add("Last Predictive Failure Event Seq Number: %lu\n", static_cast<unsigned long>(info.lastPredictiveFailureSeq));
    // The text ends without a newline, so a caller that joins the texts has to add one.
    t.add("PD Type: %s", pdInterfaceName(info.interfaceCode >> 4));
}

void pdStatusText(const PdInfo& info, uint16_t stateOverride, PdTextSource& src, char* buf, size_t cap) {
    TextBuf t(buf, cap);
    // Nothing is added for tape. toStringStatus still builds a string from buf, so it relies on
    // TextBuf having left a terminated empty text.
    if (info.scsiDeviceType == 1) return;
    char size[32];
    // Sizes are counted in 512-byte sectors, and halving gives the KB that the formatter takes:
    // 2,097,152 sectors become 1,048,576 KB. The sector count itself is printed in hexadecimal
    // beside it.
    formatKbSize(info.rawSize / 2, size);
    t.add("Raw Size: %s", size);
    t.add(" [0x%llx Sectors]\n", static_cast<unsigned long long>(info.rawSize));
    formatKbSize(info.nonCoercedSize / 2, size);
    t.add("Non Coerced Size: %s", size);
    t.add(" [0x%llx Sectors]\n", static_cast<unsigned long long>(info.nonCoercedSize));
    formatKbSize(info.coercedSize / 2, size);
    t.add("Coerced Size: %s", size);
    t.add(" [0x%llx Sectors]\n", static_cast<unsigned long long>(info.coercedSize));

    // The override replaces the state but not the power byte, so an override of 24 on a drive with
    // power 255 prints "Online, Transition".
    uint16_t state = stateOverride != 0xFFFF ? stateOverride : info.fwState;
    t.add("%s%s\n", "Firmware state: ", pdStateName(state, info.powerState));

    bool adapter = src.hasAdapter();
    uint8_t spareInfo = 0;
    // Spare lines are skipped under an override because the tests below use the recorded fwState,
    // which might contradict the state just printed. The query comes after the cheap tests, so it
    // runs only when its answer matters.
    if (adapter && stateOverride == 0xFFFF && src.isEmergencySpareInfoSupported(&spareInfo) == 0 && spareInfo == 1) {
        if (info.fwState == 24) {
            // An online drive, state 24, may be a commissioned spare; an unconfigured good drive,
            // or a hot spare with ddfFlags bit 2 set, may be an emergency spare. Other states
            // print neither line.
            t.add("Is Commissioned Spare : %s\n", (info.piFlags & 0x80) ? "YES" : "NO");
        } else if (info.fwState == 0 || (info.fwState == 2 && (info.ddfFlags & 0x04))) {
            uint8_t enabled = 0;
            if (src.getEmergencyUgSpareEnabled(&enabled) == 0)
                t.add("Is Emergency Spare    : %s\n", enabled ? "YES" : "NO");
            else t.add("Is Emergency Spare    : %s\n", "Not able to get.");
        }
    }

    t.add("%s", "Device Firmware Level: ");
    // Bytes 32 to 35 of standard SCSI inquiry data hold the product revision.
    t.addChars(info.inquiry + 32, 4, false);
    t.add("\n%s%d\n", "Shield Counter: ", info.shieldCounter);
    // Month 0 means no completed diagnostics are recorded, so the rest of the date is not looked
    // at.
    if (info.diagMonth != 0)
        t.add("%s %d%s%d%s%d%s %d%s%d%s%d\n", "Successful diagnostics completion on (MM-DD-YYYY): ", info.diagMonth,
              "-", info.diagDay, "-", info.diagYear, " ", info.diagHour, ":", info.diagMinute, ":", info.diagSecond);
    else t.add("%s %s\n", "Successful diagnostics completion on : ", "N/A");

    // Capped at the two addresses the record holds: a pathCount of 4 still prints just addresses 0
    // and 1.
    for (unsigned i = 0; i < describedPaths(info); ++i)
        t.add("SAS Address(%d): 0x%llx\n", i, static_cast<unsigned long long>(info.sasAddress[i]));

    uint8_t multipath = 0;
    if (adapter && src.isMultipathPortInfoSupported(&multipath) == 0) {
        t.add("Connected Port Number: ");
        if (multipath == 0) {
            // Here connectedPort is a bit map, so 0x05 prints "0 2 ".
            for (int i = 0; i < 8; ++i)
                if (info.connectedPort & (1u << i)) t.add("%d ", i);
        } else if (multipath == 1) {
            // Here the same byte holds one port number per half: 0x31 gives port 1 for path 0 and
            // port 3 for path 1. A path with a zero address is left out.
            if (info.sasAddress[0] != 0) t.add("%d(path0) ", info.connectedPort & 0x0F);
            if (info.sasAddress[1] != 0) t.add("%d(path1) ", info.connectedPort >> 4);
        }
        t.add("\n");
    }

    t.add("Inquiry Data: ");
    // Not initialised, so it may be read only when identPrinted is true.
    char ident[68];
    bool identPrinted = false;
    // SATA drives show their identify text; if that read fails, the inquiry bytes are printed as
    // for other types.
    if ((info.interfaceCode >> 4) == 3 && src.getIdentifyText(ident) == 0) {
        t.addChars(reinterpret_cast<const uint8_t*>(ident), 68, true);
        identPrinted = true;
    } else {
        t.addChars(info.inquiry + 8, 48, true);
    }

    uint8_t fru[12];
    // Zeroed because the SATA branch fills just 8 of the 12 bytes that are printed.
    memset(fru, 0, sizeof(fru));
    bool fruPresent = false;
    if ((info.interfaceCode >> 4) == 2) {
        uint8_t present = 0;
        // The status is ignored on purpose of the present flag, which stays 0 unless the call sets
        // it.
        src.getFruCruCode(&present, fru);
        fruPresent = present != 0;
    } else if (identPrinted && memcmp(ident + 56, "IBM", 3) == 0) {
        // In the layout pdIdentifyToText writes, offset 40 is the model number's character 20, and
        // the vendor mark tested at 56 is its character 36.
        memcpy(fru, ident + 40, 8);
        fruPresent = true;
    }
    if (fruPresent) {
        t.add("\n");
        t.add("IBM FRU/CRU: ");
        t.addChars(fru, 12, true);
    }
}

void pdFeaturesText(const PdInfo& info, uint16_t stateOverride, PdTextSource& src, char* buf, size_t cap) {
    TextBuf t(buf, cap);
    if (info.scsiDeviceType == 1) return;
    // One bit per property. Bit 4, the foreign key flag, is shown just when the drive is also
    // reported as foreign.
    uint8_t sec = info.security;
    t.add("FDE Capable: %s\n", (sec & 0x01) ? "Capable" : "Not Capable");
    t.add("FDE Enable: %s\n", (sec & 0x02) ? "Enable" : "Disable");
    t.add("Secured: %s\n", (sec & 0x04) ? "Secured" : "Unsecured");
    t.add("Locked: %s\n", (sec & 0x08) ? "Locked" : "Unlocked");
    t.add("Needs EKM Attention: %s\n", (sec & 0x20) ? "Yes" : "No");
    t.add("Foreign State: ");
    // An overridden state hides the foreign mark even if the record still carries it.
    if (stateOverride == 0xFFFF && (info.ddfFlags & 0x10)) {
        t.add("Foreign \n");
        t.add("Foreign Secure: %s\n",
              (sec & 0x10) ? "Drive is secured by a foreign lock key" : "Drive is not secured by a foreign lock key");
    } else {
        t.add("None \n");
    }
    t.add("Device Speed: %s", speedText(info.deviceSpeed));
    t.add("Link Speed: %s", speedText(info.linkSpeed));
    t.add("Media Type: %s\n", info.mediaType ? "Solid State Device" : "Hard Disk Device");

    bool adapter = src.hasAdapter();
    uint32_t oem = 0;
    if (adapter && src.getOemId(&oem) == 0 && oem == 2) {
        // One verdict is printed at most: not supported takes precedence over not certified.
        if (info.notSupported) t.add("Drive:  Not Supported\n");
        else if (info.notCertified) t.add("Drive:  Not Certified\n");
    }

    uint8_t tempSupported = 0;
    uint8_t log[32];
    // A recorded temperature of 255 means no value. A reading of 40 prints as 40C and 104.00 F.
    if (adapter && src.isPdTemperatureSupported(&tempSupported) == 0 && tempSupported == 1 && info.temperature != 255) {
        t.add("Drive Temperature :%dC (%.2f F)\n", info.temperature,
              static_cast<double>(info.temperature * 1.8f + 32.0f));
    } else if (info.powerState == 0 && (memset(log, 0, sizeof(log)), src.readTemperatureLog(log)) == 0 && log[9] != 0) {
        // Fallback to the drive's own log, tried only at power state 0, so a spun-down drive is
        // not sent the read. The log is zeroed first and byte 9 equal to 0 counts as no reading.
        t.add("Drive Temperature :%dC (%.2f F)\n", log[9], static_cast<double>(log[9] * 1.8f + 32.0f));
    } else {
        t.add("Drive Temperature : N/A\n");
    }

    // piFlags packs several settings. 0x5A, for example, means eligible (0x10), formatted for PI
    // (0x08), PI type 2 (low three bits) and write cache on (0x40), with NCQ (0x20) off.
    if (info.piFlags & 0x10) {
        t.add("PI Eligibility:  Yes \n");
        t.add("Number of bytes of user data in LBA: %u \n", info.userDataPerLba);
    } else {
        t.add("PI Eligibility:  No \n");
    }
    if (info.piFlags & 0x08) t.add("Drive is formatted for PI information:  Yes \n");
    else t.add("Drive is formatted for PI information:  No\n");
    t.add("PI: %s\n", piTypeName(info.piFlags & 0x07));
    t.add("Drive's write cache : %s\n", (info.piFlags & 0x40) ? "Enabled" : "Disabled");
    // NCQ is a SATA feature, so other interfaces get no line.
    if (info.idInterfaceCode == 3) t.add("Drive's NCQ setting : %s\n", (info.piFlags & 0x20) ? "Enabled" : "Disabled");

    for (unsigned i = 0; i < info.pathCount; ++i) {
        // Only four passive bits exist. Without the limit, port 7 would take the wide port bit for
        // a passive mark.
        bool passive = i < 4 && (info.pathFlags & (1u << i));
        t.add("Port-%d :\n", i);
        t.add("Port status: %s\n", passive ? "Passive" : "Active");
        uint8_t speed;
        // The record has two speeds for all ports. Passive ports get otherLinkSpeed; if none is
        // passive, port 1 gets it instead. With flags 0x01 and two paths, port 0 shows the other
        // speed and port 1 linkSpeed; with flags 0, it is the reverse.
        if (passive || (i == 1 && !anyPassive(info))) speed = info.otherLinkSpeed;
        else speed = info.linkSpeed;
        t.add("Port's Linkspeed: %s", speedText(speed));
    }
    t.add("Drive has flagged a S.M.A.R.T alert : %s\n", info.predictiveFailureCount ? "Yes" : "No");

    if (info.sasSataBridge) {
        // The bridge's identity strings are taken from the record by byte offset, so they print
        // even when the log read below fails.
        const uint8_t* r = raw(info);
        t.add("SasSataBridge Vendor :  ");
        t.addChars(r + 372, 8, true);
        t.add("\nSasSataBridge Product Id :  ");
        t.addChars(r + 380, 8, true);
        t.add("\nSasSataBridge Product Revision Level :  ");
        t.addChars(r + 396, 8, true);
        uint8_t bridge[158];
        // The three version fields fill bytes 126 to 157, exactly up to the end of this buffer.
        memset(bridge, 0, sizeof(bridge));
        if (src.readBridgeLog(bridge) == 0) {
            t.add("\nSasSataBridge FW Version: ");
            t.addChars(bridge + 126, 12, false);
            t.add("\nSasSataBridge BTLDR Ver: ");
            t.addChars(bridge + 138, 12, false);
            t.add("\nSasSataBridge CFG Ver: ");
            t.addChars(bridge + 150, 8, false);
        }
    }
    if (info.pathFlags & 0x80) t.add("Wide Port Capable\n");
    t.add("\n\n");
}
