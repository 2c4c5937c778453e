// Fuzzes the whole command front end: scanner, keyword table, grammar checker,
// the global-option pass and the command's parser over an accepted token list.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "util/CtPrint.h"
#include "cli/GlobalOptions.h"
#include "cli/ParsedObject.h"
#include "cli/Parser.h"
#include "cli/ParserFactory.h"
#include "cli/Tokenizer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Nothing reaches the screen or a log file; paging would wait for a key.
    // The scanner echoes stray characters to stdout: send them nowhere.
    CtPrint::getInstance()->setFlags(0);
    if (freopen("/dev/null", "w", stdout) == nullptr) {
        return 1;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A word of 8,192 characters or more ends the program by design.
    if (size >= 8000) {
        return 0;
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(text.find('\0') == std::string::npos ? size : text.find('\0'));
    Tokenizer tokenizer;
    ArrayList<Token*>* tokens = tokenizer.tokenize(text.c_str());
    if (tokens != nullptr) {
        applyGlobalOptions(tokens);
        CtPrint* sink = CtPrint::getInstance();
        sink->setFlags(0);
        sink->setPageLines(0);
        Parser* parser = ParserFactory::getInstance()->createParser(tokens->get(0)->getId());
        if (parser != nullptr) {
            ArrayList<ParsedObject*>* records = parser->parse(tokens);
            if (records != nullptr) {
                for (unsigned int i = 0; i < records->count(); ++i) {
                    delete records->get(static_cast<unsigned char>(i));
                }
                delete records;
            }
            delete parser;
        }
    }
    return 0;
}
