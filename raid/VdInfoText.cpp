// Virtual drive information text.
#include "raid/VdInfoText.h"
#include "util/NumText.h"
#include "raid/TextBuf.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Policy 6 is the one value that needs the adapter's answer; a failed query there falls back to
// plain "Maximum". Unlisted values give an empty name.
const char* powerPolicyName(uint8_t p, VdTextSource& src) {
    switch (p) {
    case 1:
    case 5: return "Automatic";
    case 2: return "Maximum";
    case 6: {
        uint8_t without = 0;
        if (src.isMaxPowerSavingWithoutCaching(&without) == 0 && without == 1) return "Maximum without caching";
        return "Maximum";
    }
    case 254: return "None";
    case 0: return "Controller Defined";
    default: return "";
    }
}

// The names carry their own newline, so the PI line is followed by a blank one. The argument is
// unsigned, so checking the upper bound is enough to index the table.
const char* piName(uint8_t t) {
    static const char* const names[] = {"No PI\n",          "PI with type 1\n", "PI with type 2\n",
                                        "PI with type 3\n", "PI with type 4\n", "PI with type 5\n",
                                        "PI with type 6\n", "PI with type 7\n", " Proprietary type\n"};
    return t <= 8 ? names[t] : "PI Unknown \n";
}

// Limits the count stored in the buffer to the ids that fit, so callers can index from byte 11
// without a check of their own. Twelve bytes is the least that holds one id. With a length of 36
// there is room for 25 ids, so a stored count of 40 becomes 25.
uint32_t assocCount(const VdTextRecords& r) {
    if (!r.associations || r.associationsLength < 12) return 0;
    uint32_t n;
    memcpy(&n, r.associations + 4, 4);
    // Only the ids the buffer holds.
    size_t room = r.associationsLength - 11;
    return n < room ? n : static_cast<uint32_t>(room);
}

void progressLine(TextBuf& t, const char* label, const ProgressEntry& e) {
    // Progress is a fraction of 65535: 32768 gives 3276800 / 65535, shown as 50%. Elapsed seconds
    // are cut to whole minutes, so 150 shows as 2.
    t.add("  %s: Completed %d%%, Taken %d min.\n", label, static_cast<int>(e.progress * 100u / 65535u),
          static_cast<int>(e.elapsed / 60u));
}

}  // namespace

// Bit 0 selects write back, bits 2-3 the read mode, bit 4 write caching with a bad BBU, and bits
// 5-6 must both be set for cached I/O. For example 0x15 gives "WriteBack, ReadAhead, Direct, Write
// Cache OK if Bad BBU". Read modes 0 and 2 both print as ReadAheadNone.
void vdCachePolicyText(uint8_t p, char* out, size_t cap) {
    unsigned read = (p >> 2) & 3;
    snprintf(out, cap, "%s%s%s%s", (p & 0x01) ? "WriteBack, " : "WriteThrough, ",
             read == 3 ? "ReadAdaptive, " : (read == 1 ? "ReadAhead, " : "ReadAheadNone, "),
             ((p & 0x60) == 0x60) ? "Cached, " : "Direct, ",
             (p & 0x10) ? "Write Cache OK if Bad BBU" : "No Write Cache if Bad BBU");
}

// The information, properties and parameters records must be non-null; the associations may be
// null and then count as empty. The caller's buffer receives the text, and src is asked only for
// what the records lack.
void vdInfoText(const VdTextRecords& r, VdTextSource& src, char* buf, size_t cap) {
    TextBuf t(buf, cap);
    const LdProperties& pr = *r.properties;
    const LdParameters& pa = *r.parameters;
    char value[268];
    // The stored name fills 16 bytes and may have no terminator, so the copy adds one in a 17th.
    char name[17];
    memcpy(name, pr.name, 16);
    name[16] = '\0';

    // An SSD caching drive gets a short text of its own, listing the drives it serves, and returns
    // before the RAID details.
    if (pa.isSscd == 1) {
        t.add("Virtual Drive Type: Lumidex \n");
        t.add("Name:%s\n", name);
        formatKbSize(r.info->size / 2, value);
        t.add("Size:%s\n", value);
        t.add("Target Id of the Associated LDs : ");
        uint32_t n = assocCount(r);
        if (n == 0) {
            t.add("None ");
        } else {
            for (uint32_t i = 0; i < n; ++i) t.add("%d,", r.associations[11 + i]);
        }
        // Overwrites the last character, which is the comma after the final id or the space after
        // "None", so the line ends cleanly in both cases.
        t.replaceLast('\n');
        vdCachePolicyText(pr.defaultCachePolicy, value, sizeof(value));
        t.add("Default Cache Policy: %s\n", value);
        vdCachePolicyText(pr.currentCachePolicy, value, sizeof(value));
        t.add("Current Cache Policy: %s\n", value);
        return;
    }

    // Level 17 is shown as 1 and therefore also takes the mirror branch of the switch below.
    uint8_t level = pa.primaryRaidLevel == 17 ? 1 : pa.primaryRaidLevel;
    bool repository = (r.info->flags303 & 0x01) != 0;
    t.add("Name                :%s\n", name);
    t.add("RAID Level          : Primary-%d, ", level);
    t.add("Secondary-%d, RAID Level Qualifier-%d\n", pa.secondaryRaidLevel, pa.raidQualifier);
    // Zeros are what gets printed if getSizes writes nothing. A repository takes its size straight
    // from the information record and has no redundancy line, so its RAID level is not checked
    // either.
    uint64_t size = 0, redundancy = 0;
    if (repository) {
        size = r.info->size;
    } else {
        src.getSizes(&size, &redundancy);
    }
    formatKbSize(size / 2, value);
    t.add("Size                : %s\n", value);
    if (!repository) {
        formatKbSize(redundancy / 2, value);
        switch (level) {
        case 1: t.add("Mirror Data         : %s\n", value); break;
        case 0: t.add("Parity Size         : 0\n"); break;
        case 5:
        case 6: t.add("Parity Size         : %s\n", value); break;
        // Any other level drops the text built so far and ends here, rather than leaving a partial
        // description.
        default: t.clear(); return;
        }
    }
    // Every state other than 0, 1 and 2 prints as Optimal.
    const char* state = pa.state == 0   ? "Offline"
                        : pa.state == 1 ? "Partially Degraded"
                        : pa.state == 2 ? "Degraded"
                                        : "Optimal";
    t.add("State               : %s\n", state);
    // The strip size is a power-of-two code: 0 is 512 bytes and n is 2^(n-1) KB, so 1 is 1 KB and
    // 7 is 64 KB. Codes from 64 up give 0, which keeps the shift below the 64-bit width.
    if (pa.stripSize == 0) snprintf(value, sizeof(value), "512Bytes");
    else formatKbSize(pa.stripSize < 64 ? 1ull << (pa.stripSize - 1) : 0, value);
    t.add("Strip Size          : %s\n", value);
    if (pa.spanDepth > 1) t.add("Number Of Drives per span:%d\n", pa.drivesPerSpan);
    else t.add("Number Of Drives    : %d\n", pa.drivesPerSpan);
    t.add("Span Depth          : %d\n", pa.spanDepth);
    vdCachePolicyText(pr.defaultCachePolicy, value, sizeof(value));
    t.add("Default Cache Policy: %s\n", value);
    vdCachePolicyText(pr.currentCachePolicy, value, sizeof(value));
    t.add("Current Cache Policy: %s\n", value);
    t.add("Default Access Policy: %s\n", pr.accessPolicy == 3   ? "Blocked"
                                         : pr.accessPolicy == 2 ? "Read Only"
                                                                : "Read/Write");
    // Unlike the default policy, where any other value reads as Read/Write, here only 0 does;
    // unlisted values print a blank.
    t.add("Current Access Policy: %s\n", pa.currentAccessPolicy == 3   ? "Blocked"
                                         : pa.currentAccessPolicy == 2 ? "Read Only"
                                         : pa.currentAccessPolicy == 0 ? "Read/Write"
                                                                       : " ");
    // Explains the mismatch only when the drive is blocked now although its default is not, and
    // the caching drive is reported offline.
    if (pa.isSscd == 0 && pa.currentAccessPolicy == 3 && pr.accessPolicy != 3 && pa.sscdOffline == 1)
        t.add(
            "Reason for difference in Access Policy: Associated Lumidex - SSD Caching virtual "
            "drive is offline\n");
    t.add("Disk Cache Policy   : %s\n", pr.diskCachePolicy == 0   ? "Disk's Default"
                                        : pr.diskCachePolicy == 1 ? "Enabled"
                                                                  : "Disabled");
    if (pa.preservedCache) t.add("Preserved Cache Data: Yes\n");
    uint32_t running = r.info->running;
    // The low four bits are independent, so several operations can be listed at once; the heading
    // appears only when at least one is set.
    if (running & 0x0F) {
        t.add("Ongoing Progresses:\n");
        if (running & 1) progressLine(t, "Check Consistency        ", r.info->cc);
        if (running & 2) progressLine(t, "Background Initialization", r.info->bgi);
        if (running & 4) progressLine(t, "Foreground Initialization", r.info->fgi);
        if (running & 8) progressLine(t, "Reconstruction           ", r.info->reconstruction);
    }
    t.add("Encryption Type     : %s\n", pa.encryptionType == 0   ? "None"
                                        : pa.encryptionType == 1 ? "FDE"
                                        : pa.encryptionType == 2 ? "Controller Based"
                                                                 : "");
    bool adapter = src.hasAdapter();
    uint8_t yes = 0;
    // The adapter test must come first, as the query dereferences the adapter. The answer counts
    // only if the call succeeded and wrote 1.
    if (adapter && src.isPowerSavingSupported(&yes) == 0 && yes == 1) {
        t.add("Default Power Savings Policy: %s\n", powerPolicyName(pr.defaultPowerPolicy, src));
        t.add("Current Power Savings Policy: %s\n", powerPolicyName(pr.currentPowerPolicy, src));
        t.add("Can spin up in 1 minute: %s\n", (pa.powerCaps & 1) ? "Yes" : "No");
        t.add("LD has drives that support T10 power conditions: %s\n", (pa.powerCaps & 2) ? "Yes" : "No");
        t.add("LD's IO profile supports MAX power savings with cached writes: %s\n", (pa.powerCaps & 4) ? "Yes" : "No");
    }
    // Cleared before each query so that an earlier yes cannot carry over.
    yes = 0;
    if (adapter && src.isBadBlockTableSupported(&yes) == 0 && yes == 1)
        t.add("Bad Blocks Exist: %s\n", pa.badBlocksExist ? "Yes" : "No");
    yes = 0;
    if (adapter && src.isPiSupported(&yes) == 0 && yes == 1) t.add("PI type: %s\n", piName(pa.piType));

    // "No" stands unless the loop finds this drive's target id among the associations.
    snprintf(value, sizeof(value), "No");
    uint32_t n = assocCount(r);
    for (uint32_t i = 0; i < n; ++i) {
        if (r.associations[11 + i] != r.targetId) continue;
        snprintf(value, sizeof(value), "Yes\n");
        uint8_t b = 0;
        // Adds the caching type when the controller can be read; otherwise the plain "Yes" stays.
        // Bit 1 means reads and writes are cached.
        if (src.getControllerInfoByte1529(&b) == 0)
            snprintf(value, sizeof(value), "Yes\n%s",
                     (b & 0x02) ? "Lumidex Type : Read and Write" : "Lumidex Type : Read Only");
        break;
    }
    t.add("Is VD Cached: %s\n", value);
}
