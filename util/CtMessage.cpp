// Catalogue lookup and the message print functions.
#include "util/CtMessage.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "util/CtPrint.h"
#include "util/FileIO.h"
#include "util/MsgTable.h"

// Turns a message code and its arguments into text by searching the message table from the front
// and formatting the entry found. The text from lookup belongs to the CtMessage, so the formatting
// functions keep that object alive until they are done. printMessage and messageText share
// formatMessage, while fprintMessage formats into its own smaller buffer and writes through
// FileIO. An empty format is treated like an unknown code.
CtMessage::CtMessage(MessageCode code) : code_(code), text_(new string()) {}

CtMessage::~CtMessage() { delete text_; }

string& CtMessage::lookup() {
    // Frees the text of the previous call, so a reference from an earlier lookup ends here. The
    // null set next marks "not found" for the test after the loop.
    delete text_;
    text_ = nullptr;
    for (unsigned int i = 0; i < g_messageTableCount; ++i) {
        if (g_messageTable[i].code == code_) {
            text_ = new string(messageFormat(g_messageTable[i]));
            break;
        }
    }
    if (text_ == nullptr) {
        text_ = new string();
    }
    return *text_;
}

namespace {

// The code's text formatted with the arguments, at most 2,047 characters; false
// when the code is not in the catalogue.
bool formatMessage(string* text, MessageCode code, va_list args) {
    CtMessage message(code);
    const string& format = message.lookup();
    if (format.length() == 0) {
        return false;
    }
    char buffer[2048];
    memset(buffer, 0, sizeof buffer);
    vsnprintf(buffer, sizeof buffer, format.c_str(), args);
    *text = string(buffer);
    return true;
}

}  // namespace

int printMessage(MessageCode code, ...) {
    string text;
    va_list args;
    va_start(args, code);
    bool found = formatMessage(&text, code, args);
    va_end(args);
    if (found) {
        CtPrint::getInstance()->print(text);
    }
    return 0;
}

string messageText(MessageCode code, ...) {
    string text;
    va_list args;
    va_start(args, code);
    // The result can be ignored: for an unknown code the text simply stays empty.
    formatMessage(&text, code, args);
    va_end(args);
    return text;
}

int fprintMessage(FileHandle* handle, MessageCode code, ...) {
    CtMessage message(code);
    FileIO* fs = FileIO::getInstance();
    const string& format = message.lookup();
    if (format.length() == 0) {
        return 0;
    }
    char buffer[1024];
    va_list args;
    va_start(args, code);
    vsnprintf(buffer, sizeof buffer, format.c_str(), args);
    va_end(args);
    // The finished text goes through "%s" so that a percent sign in it is not read as a format
    // again.
    return fs->printf(handle, "%s", buffer) < 0 ? -1 : 0;
}
