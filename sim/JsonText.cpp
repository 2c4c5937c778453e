// Quick JSON reading for the simulator's own state texts (see JsonText.h).
#include "sim/JsonText.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <string_view>
#include <vector>

namespace sim {
namespace {

// Reads JSON text in one pass with a strict reader that either builds a document or only checks
// the text, the choice being a template flag on one shared routine. Whole-text entry points also
// demand that nothing but blanks follows the value. When the strict pass declines, readJson starts
// again from the beginning with the general parser, so a decline there costs time but decides
// nothing. The cursor methods run the same reader from their own position and take over its end
// position only on success.
inline bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Characters a string holds as they are: 0x20..0x7F but for the quote and the backslash.
struct PlainChars {
    // Bytes from 0x80 up keep false, so they end a run and the string is declined.
    bool is[256] = {};
    constexpr PlainChars() {
        for (int c = 0x20; c <= 0x7F; ++c) is[c] = c != '"' && c != '\\';
    }
};
constexpr PlainChars kPlain;

struct Reader {
    const char* p;
    const char* end;
    int limit;  // deepest nesting followed (1: the outermost array or object)

    void blanks() {
        while (p < end && blank(*p)) ++p;
    }

    // Moves only on a full match and ignores what follows: in "truex" the x is left for the caller
    // to decline.
    bool literal(const char* word, size_t n) {
        if (static_cast<size_t>(end - p) < n) return false;
        for (size_t i = 0; i < n; ++i)
            if (p[i] != word[i]) return false;
        p += n;
        return true;
    }

    // A string after its opening quote; `out` null only checks it.
    bool string(std::string* out) {
        // Start of the characters not yet copied: ab\ncd is appended as "ab", the newline, then
        // "cd". Text is added to `out`, so callers pass it empty.
        const char* run = p;
        for (;;) {
            while (p < end && kPlain.is[static_cast<unsigned char>(*p)]) ++p;
            if (p >= end) return false;
            if (*p == '"') {
                if (out) out->append(run, static_cast<size_t>(p - run));
                ++p;
                return true;
            }
            // The run stopped at a control character or a byte above 0x7F.
            if (*p != '\\') return false;
            if (out) out->append(run, static_cast<size_t>(p - run));
            if (++p >= end) return false;
            char e;
            switch (*p) {
            case '"': e = '"'; break;
            case '\\': e = '\\'; break;
            case '/': e = '/'; break;
            case 'b': e = '\b'; break;
            case 'f': e = '\f'; break;
            case 'n': e = '\n'; break;
            case 'r': e = '\r'; break;
            case 't': e = '\t'; break;
            default: return false;  // \u and anything unknown
            }
            if (out) out->push_back(e);
            run = ++p;
        }
    }

    // An integer; fractions, exponents and values out of range are declined.
    bool number(Json* out) {
        bool negative = false;
        // Needs p < end on entry, which value() has checked.
        if (*p == '-') {
            negative = true;
            ++p;
        }
        if (p >= end || *p < '0' || *p > '9') return false;
        uint64_t v = 0;
        // A leading zero stands alone: in 01 the 1 is still unread and the check after the digits
        // declines it.
        if (*p == '0') {
            ++p;
        } else {
            while (p < end && *p >= '0' && *p <= '9') {
                unsigned d = static_cast<unsigned>(*p - '0');
                constexpr uint64_t kTenth = UINT64_MAX / 10;
                // Tested before multiplying, so v cannot wrap: 18446744073709551615 passes, while
                // the same digits ending in 6 are declined.
                if (v > kTenth || (v == kTenth && d > UINT64_MAX % 10)) return false;
                v = v * 10 + d;
                ++p;
            }
        }
        if (p < end && (*p == '.' || *p == 'e' || *p == 'E' || (*p >= '0' && *p <= '9'))) return false;
        if (negative) {
            if (v > uint64_t(INT64_MAX) + 1) return false;
            // The magnitude 9223372036854775808 does not fit int64_t, so one is taken off before
            // negating and again after. Zero is kept apart because v - 1 would wrap.
            int64_t s = v == 0 ? 0 : -static_cast<int64_t>(v - 1) - 1;
            if (out) *out = s;
        } else if (out) {
            *out = v;
        }
        return true;
    }

    // With Build false, `out` is null and must not be touched. On a decline the reader stays where
    // it stopped and `out` may be partly filled.
    template <bool Build>
    bool value(Json* out, int depth) {
        blanks();
        if (p >= end) return false;
        switch (*p) {
        case '{': {
            // `depth` is a copy, so siblings start from the same level. With a limit of 128, the
            // 128th nested bracket is accepted and the 129th declined; plain values do not count.
            if (++depth > limit) return false;
            ++p;
            Json::object_t* m = nullptr;
            if constexpr (Build) {
                *out = Json::object();
                m = &out->get_ref<Json::object_t&>();
            }
            blanks();
            // Only an empty object may close here. After a comma the loop insists on a quote, so
            // {"a":1,} is declined.
            if (p < end && *p == '}') {
                ++p;
                return true;
            }
            std::string key;
            KeyOrder order;
            for (;;) {
                blanks();
                if (p >= end || *p != '"') return false;
                const char* name = ++p;
                // The previous round moved the key away, and string() appends, so it must start
                // empty.
                key.clear();
                if (!string(Build ? &key : nullptr)) return false;
                Json* slot = nullptr;
                if constexpr (Build) {
                    slot = objectMember(*m, std::move(key));
                    if (!slot) return false;
                } else {
                    // An escape would hide a repeat from a comparison of the texts.
                    const size_t size = static_cast<size_t>(p - 1 - name);
                    // Strictly rising keys prove there is no repeat without remembering them all.
                    // Checking therefore declines {"b":1,"a":2}, which building accepts.
                    if (memchr(name, '\\', size) || !order.next(name, size)) return false;
                }
                blanks();
                if (p >= end || *p != ':') return false;
                ++p;
                if (!value<Build>(slot, depth)) return false;
                blanks();
                if (p >= end) return false;
                if (*p == '}') {
                    ++p;
                    return true;
                }
                if (*p != ',') return false;
                ++p;
            }
        }
        case '[': {
            if (++depth > limit) return false;
            ++p;
            Json::array_t* a = nullptr;
            if constexpr (Build) {
                *out = Json::array();
                a = &out->get_ref<Json::array_t&>();
            }
            blanks();
            if (p < end && *p == ']') {
                ++p;
                return true;
            }
            for (;;) {
                Json* slot = nullptr;
                if constexpr (Build) {
                    a->emplace_back();
                    // The pointer holds only until the next emplace_back, which comes after this
                    // element is complete.
                    slot = &a->back();
                }
                if (!value<Build>(slot, depth)) return false;
                blanks();
                if (p >= end) return false;
                if (*p == ']') {
                    ++p;
                    return true;
                }
                if (*p != ',') return false;
                ++p;
            }
        }
        case '"': {
            ++p;
            if constexpr (!Build) {
                return string(nullptr);
            } else {
                std::string s;
                if (!string(&s)) return false;
                *out = std::move(s);
                return true;
            }
        }
        case 't':
            if (!literal("true", 4)) return false;
            if (Build) *out = true;
            return true;
        case 'f':
            if (!literal("false", 5)) return false;
            if (Build) *out = false;
            return true;
        case 'n':
            if (!literal("null", 4)) return false;
            if (Build) *out = nullptr;
            return true;
        // Also the way out for bad syntax: number() declines whatever is not a minus or a digit,
        // such as the bracket in [1,].
        default: return number(Build ? out : nullptr);
        }
    }
};

}  // namespace

Json* objectMember(Json::object_t& m, std::string&& key) {
    // A key beyond the greatest one goes in at the end without a search. Any other takes the
    // normal insertion, which adds nothing for a repeat.
    if (m.empty() || m.rbegin()->first < key) return &m.emplace_hint(m.end(), std::move(key), nullptr)->second;
    auto placed = m.emplace(std::move(key), nullptr);
    return placed.second ? &placed.first->second : nullptr;
}

bool KeyOrder::next(const char* key, size_t size) {
    // The first key has no predecessor; without the flag an empty one would fail against the empty
    // `last_`.
    const bool after = first_ || std::string_view(key, size) > std::string_view(last_);
    first_ = false;
    last_.assign(key, size);
    return after;
}

bool readJson(const char* begin, const char* end, Json& out, std::string* why) {
    if (quickParse(begin, end, out)) return true;
    // The general parser keeps the last of repeated keys: each object's keys are
    // noted on the way and a repeated one refuses the text.
    std::vector<std::set<std::string>> open;
    std::string repeated;
    const Json::parser_callback_t note = [&](int, Json::parse_event_t event, Json& parsed) {
        // One set per open object, so {"a":{"a":1}} passes and {"a":1,"a":2} does not.
        if (event == Json::parse_event_t::object_start) {
            open.emplace_back();
        } else if (event == Json::parse_event_t::object_end) {
            if (!open.empty()) open.pop_back();
        } else if (event == Json::parse_event_t::key && !open.empty() && repeated.empty()) {
            // Keys arrive here decoded, so an escaped spelling counts as a repeat of the plain
            // one. Only the first repeat is kept for the message.
            if (!open.back().insert(parsed.get<std::string>()).second) repeated = parsed.get<std::string>();
        }
        return true;
    };
    // The last argument turns exceptions off: bad syntax gives a discarded value, tested before
    // the repeats.
    out = Json::parse(begin, end, note, false);
    if (out.is_discarded()) {
        out = Json();
        if (why) *why = "not valid JSON";
        return false;
    }
    if (!repeated.empty()) {
        out = Json();
        if (why) *why = "the key \"" + repeated + "\" appears twice in one object";
        return false;
    }
    return true;
}

bool quickParse(const char* begin, const char* end, Json& out) {
    Reader r{begin, end, JsonCursor::kDeepest};
    if (!r.value<true>(&out, 0)) return false;
    r.blanks();
    // Rejects trailing text: for "1 2" the reader stops at the 2.
    return r.p == end;
}

bool quickCheck(const char* begin, const char* end) {
    Reader r{begin, end, JsonCursor::kDeepest};
    if (!r.value<false>(nullptr, 0)) return false;
    r.blanks();
    return r.p == end;
}

void JsonCursor::skipBlanks() {
    while (p_ < end_ && blank(*p_)) ++p_;
}

bool JsonCursor::take(char c) {
    skipBlanks();
    if (p_ >= end_ || *p_ != c) return false;
    ++p_;
    return true;
}

char JsonCursor::peek() {
    skipBlanks();
    return p_ < end_ ? *p_ : '\0';
}

bool JsonCursor::string(std::string& out) {
    if (!take('"')) return false;
    Reader r{p_, end_, limit_};
    // From here a decline leaves the cursor past the opening quote and `out` possibly partly
    // filled.
    out.clear();
    if (!r.string(&out)) return false;
    p_ = r.p;
    return true;
}

bool JsonCursor::plainString(const char*& begin, size_t& size) {
    skipBlanks();
    if (p_ >= end_ || *p_ != '"') return false;
    // A separate pointer keeps the cursor on the opening quote until the closing one is found, so
    // the caller can still try string().
    const char* q = p_ + 1;
    while (q < end_ && kPlain.is[static_cast<unsigned char>(*q)]) ++q;
    if (q >= end_ || *q != '"') return false;
    begin = p_ + 1;
    size = static_cast<size_t>(q - begin);
    p_ = q + 1;
    return true;
}

bool JsonCursor::skipValue() {
    Reader r{p_, end_, limit_};
    // Starting at `depth_` counts the levels around the cursor: at depth 1 with a limit of 128,
    // the value may nest 127 levels itself.
    if (!r.value<false>(nullptr, depth_)) return false;
    p_ = r.p;
    return true;
}

bool JsonCursor::value(Json& out) {
    Reader r{p_, end_, limit_};
    if (!r.value<true>(&out, depth_)) return false;
    p_ = r.p;
    return true;
}

}  // namespace sim
