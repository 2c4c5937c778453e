// Return-code keyword rules of "flag" lines.
#include "seqrun/Seqrun.h"

#include "platform/console.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Turns the keywords of a flag line into armed rules and judges return codes by them.
// parseFlagKeywords either runs an agent action at once or arms slots of the rule table;
// evaluateReturnCode then walks the armed slots in table order and yields the run result. Slots,
// values and raised flags share one global that lasts until clearKeywordRules, so rules add up
// from line to line. Reason and delayed flags outlive an evaluation, because the final exit code
// is derived from them after the last command.
enum Test { T_NE, T_EQ, T_GT, T_LT, T_ALWAYS };
enum Effect { E_ABORT, E_REBOOT, E_DELAYED, E_REASON, E_OMIT, E_NO_HW, E_OMIT_LIST, E_NOT_OMIT };

// Reason flags in the order in which they decide the exit code.
enum Reason {
    R_NOT_SUPPORTED_OS,
    R_NOT_SUPPORTED_SUBSYS,
    R_KERNEL_MODULE_MISSING,
    R_PKG_MISSING,
    R_BITLOCKER_BLOCKED,
    R_TXT_BLOCKED,
    R_NO_DOWNGRADE,
    R_NO_UPDATE,
    R_WRONG_PRIOR_VERSION,
    R_UNFULLFILLED_PREREQUISITE,
    R_INCORRECT_TARGET_SYSTEM,
    R_COUNT
};
// Indexed by Reason, so both lists must change together.
const int kReasonExit[R_COUNT] = {59, 60, 22, 21, 23, 24, 63, 64, 66, 65, 17};

struct Rule {
    // A trailing blank is part of the match, and the number is read right after it.
    const char* keyword;
    Test test;
    Effect effect;
    // Read for E_REASON only; the 0 in other rows is a filler, although it equals
    // R_NOT_SUPPORTED_OS.
    int reason;
};

// Row order is evaluation order, and a later row overwrites the result of an earlier one. With
// "abort_ne 0" and "omit_update_eq 5" armed, code 5 first gives 2 and then 0.
const Rule kRules[] = {
    {"abort_ne ", T_NE, E_ABORT, 0},
    {"abort_eq ", T_EQ, E_ABORT, 0},
    {"abort_gt ", T_GT, E_ABORT, 0},
    {"abort_lt ", T_LT, E_ABORT, 0},
    {"Reboot", T_ALWAYS, E_REBOOT, 0},
    {"reboot_ne ", T_NE, E_REBOOT, 0},
    {"reboot_eq ", T_EQ, E_REBOOT, 0},
    {"reboot_gt ", T_GT, E_REBOOT, 0},
    {"reboot_lt ", T_LT, E_REBOOT, 0},
    {"Delayed", T_ALWAYS, E_DELAYED, 0},
    {"delayed_ne ", T_NE, E_DELAYED, 0},
    {"delayed_eq ", T_EQ, E_DELAYED, 0},
    {"delayed_gt ", T_GT, E_DELAYED, 0},
    {"delayed_lt ", T_LT, E_DELAYED, 0},
    {"wrong_prior_version ", T_EQ, E_REASON, R_WRONG_PRIOR_VERSION},
    {"unfullfilled_prerequisite ", T_EQ, E_REASON, R_UNFULLFILLED_PREREQUISITE},
    {"no_downgrade ", T_EQ, E_REASON, R_NO_DOWNGRADE},
    {"no_update ", T_EQ, E_REASON, R_NO_UPDATE},
    {"omit_update_eq ", T_EQ, E_OMIT, 0},
    {"not_supported_SubSys ", T_EQ, E_REASON, R_NOT_SUPPORTED_SUBSYS},
    {"no_adequate_HW ", T_EQ, E_NO_HW, 0},
    {"not_supported_OS ", T_EQ, E_REASON, R_NOT_SUPPORTED_OS},
    {"kernel_module_missing ", T_EQ, E_REASON, R_KERNEL_MODULE_MISSING},
    {"pkg_missing ", T_EQ, E_REASON, R_PKG_MISSING},
    {"incorrect_target_system ", T_EQ, E_REASON, R_INCORRECT_TARGET_SYSTEM},
    {"bitlocker_blocked ", T_EQ, E_REASON, R_BITLOCKER_BLOCKED},
    {"txt_blocked ", T_EQ, E_REASON, R_TXT_BLOCKED},
    {"omit_ret_codes ", T_EQ, E_OMIT_LIST, 0},
    {"not_omit_flags ", T_EQ, E_NOT_OMIT, 0},
};
const int kSlotCount = sizeof kRules / sizeof kRules[0];
// The arrays in Rules are indexed by table row, so a new row needs both of them enlarged along
// with this number.
static_assert(sizeof kRules / sizeof kRules[0] == 29, "29 rule slots");

struct Rules {
    bool armed[29];
    int32_t value[29];
    // Owned here; an armed E_OMIT_LIST slot implies that it is not null.
    char* omitList;  // the flag text from "omit_ret_codes " on, cut at its first ";"
    bool delayed;
    bool noAdequateHW;
    bool reason[R_COUNT];
    bool notOmit;
};
Rules g_rules;

// Both sides are unsigned: a return code of -1 counts as 4294967295, so it fires "abort_gt 0",
// while "abort_lt 0" cannot fire.
bool fires(Test t, uint32_t rc, uint32_t value) {
    switch (t) {
    case T_NE: return rc != value;
    case T_EQ: return rc == value;
    case T_GT: return rc > value;
    case T_LT: return rc < value;
    case T_ALWAYS: return true;
    }
    return false;
}

bool anyReason() {
    for (bool f : g_rules.reason)
        if (f) return true;
    return false;
}

// 1 when rc is an item of the omit list, 0 when not, -1 on an item out of range.
int inOmitList(uint32_t rc) {
    const char* items = g_rules.omitList + strlen("omit_ret_codes ");
    // Splitting and parsing write into the text, so they work on a copy and the stored list stays
    // whole for the next return code.
    char* copy = strdup(items);
    if (!copy) return 0;
    char* text = trimText(copy);
    int found = 0;
    for (char* item = text; item && !found;) {
        char* comma = strchr(item, ',');
        if (comma) *comma = '\0';
        if (*item) {
            long long v;
            if (parseNumber(item, 10, &v) != 0) {
                found = -1;
                break;
            }
            if (static_cast<uint32_t>(v) == rc) found = 1;
        }
        item = comma ? comma + 1 : nullptr;
    }
    // The trimmed text may start inside the block, so the block's own pointer is freed.
    free(copy);
    return found;
}

}  // namespace

void clearKeywordRules() {
    // The list must go before the memset wipes its pointer; the null left behind makes a repeated
    // call harmless.
    free(g_rules.omitList);
    memset(&g_rules, 0, sizeof g_rules);
}

bool delayedFlagSet() { return g_rules.delayed; }

// The lowest Reason wins: with pkg_missing and no_update both raised the result is 21, not 64. The
// delayed flag counts only when no reason is set.
int reasonExitCode() {
    for (int i = 0; i < R_COUNT; i++)
        if (g_rules.reason[i]) return kReasonExit[i];
    return g_rules.delayed ? 1 : 0;
}

void armKeywordRules(const char* text) {
    bool delayedFound = false;
    for (int slot = 0; slot < kSlotCount; slot++) {
        const Rule& r = kRules[slot];
        // Finds the first occurrence anywhere in the text, case-sensitively, so one line can arm
        // several slots and "Reboot" does not match "reboot_eq ".
        const char* at = strstr(text, r.keyword);
        if (!at) continue;
        if (r.test == T_ALWAYS || r.effect == E_NOT_OMIT) {
            g_rules.value[slot] = 1;
            if (r.effect == E_DELAYED) delayedFound = true;
        } else if (r.effect == E_OMIT_LIST) {
            const char* semi = strchr(at, ';');
            size_t n = semi ? static_cast<size_t>(semi - at) : strlen(at);
            char* list = static_cast<char*>(malloc(n + 1));
            // Without memory the slot keeps its earlier state, armed with the old list or not
            // armed at all.
            if (!list) continue;
            memcpy(list, at, n);
            list[n] = '\0';
            free(g_rules.omitList);
            g_rules.omitList = list;
        } else {
            // As atol reads it: blanks, a sign, decimal digits; none give 0.
            long long v = strtoll(at + strlen(r.keyword), nullptr, 10);
            // Keeps the low 32 bits, so "4294967295" and "-1" both match a return code of -1.
            g_rules.value[slot] = static_cast<int32_t>(static_cast<uint32_t>(v));
        }
        g_rules.armed[slot] = true;
    }
    debugPrint("Command = \"%s\" ....\n", text);
    debugPrint(delayedFound ? "... Delayed erkannt\n" : "Delayed nicht erkannt\n");
}

int parseFlagKeywords(const char* text) {
    if (strncmp(text, "StopAgent", 9) == 0) return controlAgentService(false);
    if (strncmp(text, "StartAgent", 10) == 0) return controlAgentService(true);
    // Skips the 9 letters and one separator: "CopyAgent a.exe" passes "a.exe", and a text of 10
    // characters or fewer passes an empty name.
    if (strncmp(text, "CopyAgent", 9) == 0) return replaceAgentProgram(strlen(text) > 10 ? text + 10 : "");
    armKeywordRules(text);
    return 0;
}

int evaluateReturnCode(int32_t rc) {
    uint32_t urc = static_cast<uint32_t>(rc);
    int result = 0;
    for (int slot = 0; slot < kSlotCount; slot++) {
        if (!g_rules.armed[slot]) continue;
        const Rule& r = kRules[slot];
        if (r.effect == E_OMIT_LIST) {
            int hit = inOmitList(urc);
            if (hit < 0) {
                // A corrupt file must not read as success: the run fails.
                logPrint("ERROR : return code list holds a number out of range\n");
                return SEQ_FAILURE;
            }
            // This slot comes after the abort, reboot and delayed rows, so a listed code cancels
            // their result but not a delayed flag already raised.
            if (hit) result = 0;
            continue;
        }
        if (!fires(r.test, urc, static_cast<uint32_t>(g_rules.value[slot]))) continue;
        switch (r.effect) {
        case E_ABORT: result = 2; break;
        case E_REBOOT:
            // 5 and 6 tell a wanted reboot from a suppressed one; autonomic runs request none here
            // and report both as 2.
            if (g_run.noReboot) {
                result = 6;
            } else {
                result = 5;
                if (!g_run.autonomic) requestReboot();
            }
            break;
        case E_DELAYED:
            g_rules.delayed = true;
            if (r.test == T_ALWAYS) debugPrint("check delayed reboot flag found\n");
            break;
        case E_REASON: g_rules.reason[r.reason] = true; break;
        case E_OMIT: result = 0; break;
        case E_NO_HW: g_rules.noAdequateHW = true; break;
        case E_NOT_OMIT: g_rules.notOmit = true; break;
        case E_OMIT_LIST: break;
        }
    }
    // A raised reason clears the failure so that reasonExitCode can supply the code at the end; it
    // also outranks the hardware flag's 16.
    if (result != 0 && !g_rules.notOmit) {
        if (anyReason()) result = 0;
        else if (g_rules.noAdequateHW) result = 16;
    }
    if (!g_run.autonomic) return result;
    switch (result) {
    case 0: return 0;
    case 2: return 8;
    case 5:
    case 6: return 2;
    default: return result;
    }
}

// Trims the buffer in place, so it must be writable. Empty or partly numeric text such as "12x"
// returns 0 with the value -1; a return of -1 means more than 32 bits, and the value is then left
// unset.
int parseNumber(char* text, int base, long long* value) {
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\n')) text[--n] = '\0';
    if (n == 0) {
        *value = -1;
        return 0;
    }
    while (*text == ' ') text++;
    bool negative = false;
    if (*text == '-') {
        negative = true;
        text++;
    }
    // Read as a 32-bit strtoul does: a sign of its own wraps within 32 bits.
    const char* s = text;
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) s++;
    // The second sign is taken off by hand because strtoull would wrap it over 64 bits and fail
    // the range check below. "--5" becomes 4294967291 here and is then negated.
    bool wrap = false;
    if (*s == '-' || *s == '+') {
        wrap = *s == '-';
        s++;
    }
    char* end = nullptr;
    errno = 0;
    unsigned long long v = strtoull(s, &end, base);
    if (end == s) end = text;  // no digits: nothing read
    if (errno == ERANGE || v > 0xFFFFFFFFull) {
        errno = ERANGE;
        plat::conErrorf("strtoul: %s\n", strerror(ERANGE));
        return -1;
    }
    if (wrap) v = static_cast<uint32_t>(0u - static_cast<uint32_t>(v));
    if (*end != '\0') {
        *value = -1;
        return 0;
    }
    *value = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    return 0;
}
