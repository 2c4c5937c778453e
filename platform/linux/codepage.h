// The simulated ANSI code page, "system": {"codePage": N} of the state: 1252
// (Western European), 932 (Japanese, double-byte) or 65001 (UTF-8, which holds
// every character; the default). Under 932 the narrow texts are that code page's
// bytes as given: a lead byte (0x81 to 0x9F, 0xE0 to 0xFC) and the byte after it
// are one character, whose second byte may be a backslash's.
// The simulation's narrow texts stay the host's bytes either way. Under 1252 a
// character it lacks is "?", as the Win32 back end gives it with no best fit,
// and a path that holds one cannot be said at all: the simulation gives no
// file a short name. A text of ASCII alone is held without reading the state.
#pragma once
#include <cstddef>
#include <string>

namespace plat {

// `text` as the code page holds it, "?" for each character it lacks (a byte
// that starts no UTF-8 character among them): false when it lacked one. A state
// that is refused holds every character; the calls that read it fail.
bool cpNarrow(const char* text, std::string* out);
// 0 when the code page holds the path, else ERR_NO_UNICODE_TRANSLATION.
int cpPathHeld(const char* path);
// The length in bytes of the character at `p` (a double-byte one under 932).
size_t cpCharLength(const char* p);
// `text` with each backslash that is a character of its own made a slash.
std::string cpSlashes(const char* text);

}  // namespace plat
