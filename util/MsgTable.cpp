// The message catalogue: every message code with its printf format, in lookup order.
#include "util/MsgTable.h"

#include "util/TextPool.h"

namespace {

struct MessageSource {
    unsigned int code;
    const char* format;
};

constexpr MessageSource kMessages[] = {
// The rows of util/MsgTable.def.
#define MESSAGE(code, name, format) {code, format},
#include "util/MsgTable.def"
#undef MESSAGE
};

constexpr unsigned kCount = sizeof kMessages / sizeof kMessages[0];
constexpr auto kFormatOf = [](const MessageSource& m) { return m.format; };
// The block's size is a template argument, so the texts are measured first and copied second, both
// through kFormatOf.
constexpr auto kText = textpool::pack<textpool::blockSize(kMessages, kFormatOf)>(kMessages, kFormatOf);

struct Catalogue {
    MessageEntry entries[kCount];
};

constexpr Catalogue catalogue() {
    Catalogue c{};
    // offsets() walks the rows in the order pack() copies them, so at[i] is where format i starts:
    // "ab" and "c" give 0 and 3.
    const auto at = textpool::offsets(kMessages, kFormatOf);
    for (unsigned i = 0; i < kCount; ++i) c.entries[i] = MessageEntry{kMessages[i].code, at.at[i]};
    return c;
}
constexpr Catalogue kCatalogue = catalogue();

}  // namespace

const MessageEntry* const g_messageTable = kCatalogue.entries;
const unsigned int g_messageTableCount = kCount;

// The offset has meaning just for entries of this catalogue; the result points into constant
// storage and must not be freed.
const char* messageFormat(const MessageEntry& entry) { return &kText.text[entry.format]; }
