// Performance monitor command: parser and record.
#include "parsers/PerfMon.h"

#include <new>

#include "util/CtMessage.h"
#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<PerfMonParser> perfMonRegistration;

// One day: 24 * 60 minutes.
const unsigned kMaxIntervalMinutes = 1440;
}  // namespace

// Rebuilds the record from its own fields; the constructor copies the file name, so the two
// records share no string.
ParsedObject* PerfMonParsedObject::clone() {
    return new (std::nothrow)
        PerfMonParsedObject(getCommandToken(), subCommand, optionKind, value, fileName, getAdapter());
}

Parser* PerfMonParser::create(unsigned short commandToken) { return new (std::nothrow) PerfMonParser(commandToken); }

ArrayList<unsigned short>* PerfMonParser::commandIds() { return newArrayList<unsigned short>({TOKEN_PERFMON}); }

// The zeros are also results: subCommand 0 is what Start sets, and optionKind 0 means neither an
// interval nor a format was given.
PerfMonParser::PerfMonParser(unsigned short commandTokenArg)
    : Parser(commandTokenArg), subCommand(0), optionKind(0), value(0) {
    addKeyword("PerfMon", TOKEN_PERFMON);
    addKeyword("Start", TOKEN_START);
    addKeyword("Stop", TOKEN_STOP);
    addKeyword("GetResults", TOKEN_GET_RESULTS);
    addKeyword("interval", TOKEN_INTERVAL);
    addKeyword("format", TOKEN_FORMAT);
    addKeyword("csv", TOKEN_CSV);
    addKeyword("f", TOKEN_FILE);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    // The file name is not kept in this parser. The bound function belongs to ParserUtil, and
    // parse fetches the name from there afterwards.
    addHandler(TOKEN_FILE, ParserHandler::bindFunction(&ParserUtil::fileNameHandler));
    for (unsigned short id : {TOKEN_START, TOKEN_STOP, TOKEN_GET_RESULTS, TOKEN_INTERVAL, TOKEN_FORMAT})
        addHandler(id, bind(this, &PerfMonParser::handleOption));
}

// Handles the three action words and the two options that need a value after them. Interval and
// format write the same two fields, so the later one wins: interval 30 leaves optionKind 3 and
// value 30, format csv leaves 4 and 5.
int PerfMonParser::handleOption(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t) return -1;
    Token* next = ParserUtil::tokenAt(tokens, position + 1u);
    switch (t->getId()) {
    case TOKEN_START: subCommand = 0; break;
    case TOKEN_STOP: subCommand = 1; break;
    case TOKEN_GET_RESULTS: subCommand = 2; break;
    case TOKEN_INTERVAL: {
        optionKind = 3;
        if (!next || next->getId() != TOKEN_NUMBER) return -1;
        int v = 0;
        if (!ParserUtil::numberValue(next, &v)) {
            printMessage(kMsgDynamicCast, 0, "TokenValueInt");
            return -1;
        }
        // Checked whole: a number cut to 16 bits would start another interval.
        if (v <= 0 || static_cast<unsigned>(v) > kMaxIntervalMinutes) return -1;
        // The range test leaves 1 to 1440, so the cast loses nothing. Without it, 65566 would turn
        // into 30.
        value = static_cast<uint16_t>(v);
        next->setUsed(true);
        break;
    }
    case TOKEN_FORMAT:
        optionKind = 4;
        if (!next || next->getId() != TOKEN_CSV) return -1;
        next->setUsed(true);
        value = 5;
        break;
    default: return -1;
    }
    // Reached only when the option and its value were accepted; the error returns above leave the
    // option token unused.
    t->setUsed(true);
    return 0;
}

ArrayList<ParsedObject*>* PerfMonParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    // Read after parseTokens, which lets the file handler run first. The lambda refers to this
    // local, so it must not outlive the call; each record makes its own copy.
    string fileName = ParserUtil::getFileName();
    return recordsPerAdapter([this, &fileName](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow)
            PerfMonParsedObject(getCommandToken(), subCommand, optionKind, value, fileName, adapter);
    });
}
