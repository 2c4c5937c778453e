// Catalogue lookup and the message print functions.
#include "CtMessage.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "CtPrint.h"
#include "FileIO.h"
#include "MsgTable.h"

CtMessage::CtMessage(MessageCode code) : myCode(code), myText(new string()) {}

CtMessage::~CtMessage() { delete myText; }

string& CtMessage::lookup() {
    delete myText;
    myText = nullptr;
    for (unsigned int i = 0; i < g_messageTableCount; ++i) {
        if (g_messageTable[i].code == myCode) {
            myText = new string(messageFormat(g_messageTable[i]));
            break;
        }
    }
    if (myText == nullptr) {
        myText = new string();
    }
    return *myText;
}

int printMessage(MessageCode code, ...) {
    CtMessage message(code);
    const string& format = message.lookup();
    if (format.length() == 0) {
        return 0;
    }
    char buffer[2048];
    memset(buffer, 0, sizeof buffer);
    va_list args;
    va_start(args, code);
    vsnprintf(buffer, sizeof buffer, format.c_str(), args);
    va_end(args);
    CtPrint::getInstance()->print(string(buffer));
    return 0;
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
    return fs->printf(handle, "%s", buffer) < 0 ? -1 : 0;
}
