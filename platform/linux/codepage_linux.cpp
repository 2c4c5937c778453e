// The simulated ANSI code page (codepage.h).
#include "platform/linux/codepage.h"
#include "platform/winerr.h"
#include "platform/linux/simstate.h"

#include <cstddef>

namespace plat {

namespace {

// Holds narrow text to the simulated code page and steps through it one character at a time. The
// page is read again from the system state on each call that needs it, while pure ASCII text is
// answered before that read. For 1252, cpNarrow takes characters from decode and tests them with
// in1252, and cpPathHeld turns its answer into an error code. cpSlashes steps by cpCharLength, so
// the second byte of a double-byte character is not taken for a separator.
constexpr unsigned kUtf8 = 65001;
constexpr unsigned kJapanese = 932;

bool ascii(const char* text) {
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) return false;
    return true;
}

// A state that cannot be loaded, or that has no "system" object, counts as UTF-8, so callers then
// treat every character as held.
unsigned codePage() {
    nlohmann::json state;
    if (simLoad(state) != 0) return kUtf8;
    auto system = state.find("system");
    if (system == state.end() || !system->is_object()) return kUtf8;
    return system->value("codePage", kUtf8);
}

// What 1252 holds in its row 0x80 to 0x9F (the rest is ASCII and U+00A0 to U+00FF).
const char32_t kRow80[] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                           0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                           0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool in1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return true;
    for (char32_t held : kRow80)
        if (held == c) return true;
    return false;
}

const char32_t kNoChar = 0xFFFFFFFF;

// The UTF-8 character at p, its length in *n (1 for a byte that starts none,
// which gives kNoChar): no overlong form, no surrogate, nothing past U+10FFFF.
char32_t decode(const unsigned char* p, size_t* n) {
    *n = 1;
    const unsigned char lead = p[0];
    if (lead < 0x80) return lead;
    size_t len = lead >= 0xC2 && lead <= 0xDF   ? 2
                 : lead >= 0xE0 && lead <= 0xEF ? 3
                 : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                : 0;
    if (len == 0) return kNoChar;
    // The mask keeps the lead's payload bits: for E2 82 AC, len is 3 and 0x7F >> 3 is 0x0F,
    // leaving 2; the two following bytes then make it 0x82 and 0x20AC.
    char32_t c = lead & (0x7F >> len);
    for (size_t i = 1; i < len; ++i) {
        // The terminating zero fails this test too, so a character cut off at the end of the text
        // is never read past it.
        if ((p[i] & 0xC0) != 0x80) return kNoChar;
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Indexed by length, the smallest value that needs that many bytes: E0 80 80 gives 0, below
    // 0x800, and is refused as overlong.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kNoChar;
    *n = len;
    return c;
}

}  // namespace

bool cpNarrow(const char* text, std::string* out) {
    out->assign(text);
    if (ascii(text)) return true;
    const unsigned page = codePage();
    if (page == kUtf8 || page == kJapanese) return true;
    out->clear();
    bool held = true;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        size_t n = 0;
        const char32_t c = decode(p, &n);
        if (c != kNoChar && in1252(c)) {
            out->append(reinterpret_cast<const char*>(p), n);
        } else {
            out->push_back('?');
            held = false;
        }
        // For a bad byte n is 1, so the loop still advances and each such byte yields its own "?".
        p += n;
    }
    return held;
}

int cpPathHeld(const char* path) {
    std::string narrow;
    return cpNarrow(path, &narrow) ? 0 : ERR_NO_UNICODE_TRANSLATION;
}

size_t cpCharLength(const char* p) {
    const unsigned char lead = static_cast<unsigned char>(*p);
    // A lead byte just before the terminator counts as one byte, which keeps a caller's step from
    // jumping over the end.
    if (lead < 0x81 || (lead > 0x9F && lead < 0xE0) || lead > 0xFC || p[1] == '\0') return 1;
    return codePage() == kJapanese ? 2 : 1;
}

std::string cpSlashes(const char* text) {
    std::string out(text);
    if (ascii(text)) {
        for (char& c : out)
            if (c == '\\') c = '/';
        return out;
    }
    // Under 932 the bytes 83 5C are stepped over as a pair, so that 5C stays; a 5C reached on its
    // own becomes a slash.
    for (size_t i = 0; i < out.size(); i += cpCharLength(out.c_str() + i))
        if (out[i] == '\\') out[i] = '/';
    return out;
}

}  // namespace plat
