// Prints, one a line in upper case, every command word of the keyword table
// whose command the tool has a parser for: the commands it carries out once
// its grammar takes the line. A command the grammar takes without a parser is
// refused with status 1 and no message, as an unknown word is.
#include <cctype>
#include <cstdio>
#include <string>

#include "TokenIds.h"
#include "cli/ParserFactory.h"
#include "cli/Parser.h"

namespace {

struct CommandWord {
    const char* word;
    unsigned short token;
};

constexpr unsigned short kCommandContext = 0;

constexpr CommandWord kWords[] = {
#define TOKEN(id, name)
#define KEYWORD(context, word, token, next) {(context) == kCommandContext ? word : nullptr, TOKEN_##token},
#include "cli/keywords.def"
#undef KEYWORD
#undef TOKEN
};

}  // namespace

int main() {
    ParserFactory* factory = ParserFactory::getInstance();
    for (const CommandWord& w : kWords) {
        if (!w.word) continue;
        Parser* parser = factory->createParser(w.token);
        if (!parser) continue;
        delete parser;
        std::string upper;
        for (const char* c = w.word; *c; ++c) upper += static_cast<char>(toupper(static_cast<unsigned char>(*c)));
        printf("%s\n", upper.c_str());
    }
    return 0;
}
