/*
 * Applies the logging, paging and screen-output options found among a command's tokens.
 * applyGlobalOptions walks the list once, passes each setting to the shared CtPrint object or the
 * logger, and marks the option and its value as used; other tokens are left as they are. A value
 * of the wrong kind makes the answer -1 without stopping the walk, so later options still take
 * effect.
 */
#include "cli/GlobalOptions.h"

#include "util/CtPrint.h"
#include "util/Logger.h"

namespace {

const unsigned char kFlagScreen = 0x01;
const unsigned char kFlagOutputLog = 0x02;
const unsigned char kDefaultPageLines = 24;

// Reads the flags and writes them back so that the others survive: 0x03 with kFlagScreen cleared
// becomes 0x02.
void clearSinkFlag(unsigned char flag) {
    CtPrint* sink = CtPrint::getInstance();
    sink->setFlags(static_cast<unsigned char>(sink->getFlags() & ~flag));
}

// The cast is unchecked, so the token id must have been tested as TOKEN_NUMBER first; textValue
// needs TOKEN_ALPHANUM_CONSTANT in the same way.
int intValue(Token* token) { return static_cast<TokenValueInt*>(token->getValue())->getValue(); }

const string& textValue(Token* token) { return static_cast<TokenValueStr*>(token->getValue())->getText(); }

}  // namespace

int applyGlobalOptions(ArrayList<Token*>* tokens) {
    int result = 0;
    ArrayListIterator<Token*> it(tokens, 0);
    for (it.reset(); !it.atEnd(); it.next()) {
        Token* token = it.current();
        unsigned short id = token->getId();
        if (id == TOKEN_SILENT) {
            clearSinkFlag(kFlagScreen);
            token->setUsed(true);
        } else if (id == TOKEN_NOLOG) {
            setAppLogMode(LogModeOff);
            setDebugLogMode(LogModeOff);
            clearSinkFlag(kFlagOutputLog);
            token->setUsed(true);
        } else if (id == TOKEN_NEWLOGFILE) {
            setAppLogMode(LogModeNewFile);
            setDebugLogMode(LogModeNewFile);
            token->setUsed(true);
        } else if (id == TOKEN_PAGEBRK || id == TOKEN_SET_LOG_LEVEL || id == TOKEN_SET_LOG_FILE_NAME ||
                   id == TOKEN_APP_LOG_FILE_NAME) {
            token->setUsed(true);
            // Steps onto the value inside the loop body; the loop's own next then moves past it,
            // so a value is not examined as an option.
            it.next();
            if (it.atEnd()) {
                // -page alone pages at 24 lines; the others need a value.
                if (id == TOKEN_PAGEBRK) {
                    CtPrint::getInstance()->setPageLines(kDefaultPageLines);
                } else {
                    result = -1;
                }
                break;
            }
            Token* value = it.current();
            value->setUsed(true);
            unsigned short valueId = value->getId();
            if (id == TOKEN_PAGEBRK && valueId == TOKEN_NUMBER) {
                CtPrint::getInstance()->setPageLines(static_cast<unsigned char>(intValue(value)));
            } else if (id == TOKEN_SET_LOG_LEVEL && valueId == TOKEN_NUMBER) {
                setDebugLogLevel(static_cast<unsigned char>(intValue(value)));
            } else if (id == TOKEN_SET_LOG_FILE_NAME && valueId == TOKEN_ALPHANUM_CONSTANT) {
                // -LogFile names the application log ...
                setAppLogFileName(textValue(value));
            } else if (id == TOKEN_APP_LOG_FILE_NAME && valueId == TOKEN_ALPHANUM_CONSTANT) {
                // ... and -AppLogFile the output log.
                CtPrint::getInstance()->setLogFileName(textValue(value));
            } else {
                result = -1;
            }
        }
    }
    return result;
}
