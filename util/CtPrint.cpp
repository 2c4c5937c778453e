// The output sink: screen with optional paging, and the appended output log.
#include "util/CtPrint.h"

#include <cstdio>
#include <cstring>

#include "util/Keyboard.h"

CtPrint* CtPrint::getInstance() {
    static OsCtPrint instance;
    return &instance;
}

void OsCtPrint::print(const apstring& text) {
    CtPrint* sink = CtPrint::getInstance();
    unsigned char flags = sink->getFlags();
    if (flags & FlagScreen) {
        unsigned char pageLines = sink->getPageLines();
        if (pageLines == 0) {
            printf("%s", text.c_str());
        } else {
            string rest(text);
            while (rest.length() > 0) {
                string piece;
                int nl = rest.find('\n');
                if (nl < 0) {
                    piece = rest;
                    rest = string();
                } else {
                    piece = rest.substr(0, nl + 1);
                    rest = rest.substr(nl + 1, rest.length() - nl - 1);
                    sink->setLineCount(static_cast<unsigned short>(sink->getLineCount() + 1));
                }
                printf("%s", piece.c_str());
                if (sink->getLineCount() == pageLines) {
                    printf("Press any key to continue\n");
                    fflush(stdout);  // a piped run must see the prompt before the wait
                    Keyboard::getInstance()->getKey();
                    sink->setLineCount(0);
                }
            }
        }
    }
    if (flags & FlagLog) {
        // Opened at the first print to it (a print of nothing still creates
        // the file); one that cannot be opened is tried again at the next.
        if (!log_.isOpen()) {
            string name = sink->getLogFileName();
            if (!log_.open(name.c_str(), false)) {
                return;
            }
        }
        const char* bytes = text.c_str();
        log_.append(bytes, strlen(bytes));
    }
}

void OsCtPrint::setLogFileName(const apstring& name) {
    CtPrint::setLogFileName(name);
    log_.close();
}

void printString(const apstring& text) { CtPrint::getInstance()->print(text); }
