// Quick reading of the JSON texts the simulator writes itself: compact, ASCII,
// integers only. Builds the same document the general parser would, with far
// fewer steps (members arrive in key order, so each is appended). Any text it
// is not sure about (escapes of code points, bytes above 0x7F, fractions and
// exponents, integers out of range, bad syntax) it declines, and the caller
// parses that text with the general parser, which decides.
#pragma once

#include <cstddef>
#include <string>

#include "sim/SimCore.h"

namespace sim {

// The place of a member read into an object: appended when the keys come in
// order. Null for a repeated key: a text with one is declined, and readJson
// refuses it.
Json* objectMember(Json::object_t& m, std::string&& key);

// The keys of one object as a reader that builds nothing steps through them:
// true while each comes after the one before (as the simulator writes them).
// A key out of that order may repeat an earlier one: the text is declined.
class KeyOrder {
public:
    bool next(const char* key, size_t size);
private:
    bool first_ = true;
    std::string last_;
};

// One JSON value, read quickly when the quick reader takes it, else by the
// general parser. An object with a repeated key is refused by both: which of
// its values counts would be a guess. False (out null) when refused; `why`
// says why.
bool readJson(const char* begin, const char* end, Json& out, std::string* why);

// One JSON value (with surrounding blanks) spanning exactly [begin, end).
// False (out unspecified) when declined.
bool quickParse(const char* begin, const char* end, Json& out);
// The same check without building anything: true when quickParse would succeed.
bool quickCheck(const char* begin, const char* end);

// Steps through a JSON text a value at a time (used to read the top-level
// object and to split the controller list into slices).
class JsonCursor {
public:
    // Nesting the quick reader follows at most (deeper texts are declined).
    static constexpr int kDeepest = 128;
    // `limit`: the deepest nesting a value may reach, counted from the text's
    // outermost array or object as 1.
    JsonCursor(const char* begin, const char* end, int limit = kDeepest) : p_(begin), end_(end), limit_(limit) {}
    // The nesting of the place the cursor is at (0 outside everything).
    void setDepth(int depth) { depth_ = depth; }
    const char* pos() const { return p_; }
    // Moves to a place already known to follow a whole value.
    void seek(const char* p) { p_ = p; }
    void skipBlanks();
    // Consumes `c` after blanks; false when the next character is another.
    bool take(char c);
    // Next character after blanks (0 at the end), not consumed.
    char peek();
    // A string (escapes of code points declined).
    bool string(std::string& out);
    // A string of no escapes, as the span of its characters in the text; false
    // (nothing consumed) for any other.
    bool plainString(const char*& begin, size_t& size);
    // Skips one value, checking it as quickCheck does.
    bool skipValue();
    // Reads one value into `out`, as quickParse does.
    bool value(Json& out);
private:
    const char* p_;
    const char* end_;
    int limit_;
    int depth_ = 0;
};

}  // namespace sim
