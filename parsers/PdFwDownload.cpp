// Drive firmware download command: parser and record.
#include "parsers/PdFwDownload.h"

#include <cstring>
#include <new>

#include "util/CtMessage.h"
#include "util/List.h"
#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<PdFwDownloadParser> pdFwDownloadRegistration;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

// Reads one item per pass: blanks, digits, blanks, then a comma or the end. "5, 7" gives (5, 0)
// and (7, 0), while "5 7" and "5,,7" give null. An empty text never enters the loop and gives an
// empty list, not null. The caller owns the result.
ArrayList<EnclSlotId*>* parseDeviceIdList(const char* text) {
    if (!text) return nullptr;
    ArrayList<EnclSlotId*>* list = new (std::nothrow) ArrayList<EnclSlotId*>(4);
    if (!list) return nullptr;
    const char* p = text;
    while (*p) {
        while (isBlank(*p)) ++p;
        unsigned long value = 0;
        int digits = 0;
        for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
            value = value * 10 + static_cast<unsigned long>(*p - '0');
            // Stops before the value can overflow: it is at most 65535 * 10 + 9 here. For 70000
            // the loop ends with value above 0xFFFF, which the test below refuses.
            if (value > 0xFFFF) break;
        }
        while (isBlank(*p)) ++p;
        EnclSlotId* id = nullptr;
        // The order matters: the range is checked before the cast to 16 bits, and the object is
        // allocated only for a well-formed item.
        if (digits == 0 || value > 0xFFFF || (*p != ',' && *p != '\0') ||
            !(id = new (std::nothrow) EnclSlotId(static_cast<uint16_t>(value), 0)) || list->add(id) != 0) {
            // Either id is still null, which delete accepts, or add failed and the list does not
            // hold it. In both cases deleteAll would not free it.
            delete id;
            deleteAll(list);
            return nullptr;
        }
        if (*p == ',') {
            ++p;
            // Checked here because the loop would otherwise end at the terminator and accept "5,"
            // as a list of one.
            if (*p == '\0') {  // a trailing comma leaves an empty item
                deleteAll(list);
                return nullptr;
            }
        }
    }
    return list;
}

// Stores the list pointer without copying it, unlike the file name. The caller must hand over a
// list that nobody else frees.
PdFwDownloadPo::PdFwDownloadPo(unsigned short commandTokenArg, const string& fileNameArg, unsigned char sataBridgeArg,
                               unsigned char offlineArg, unsigned char forceActivateArg, unsigned char encDevIdArg,
                               int downloadModeArg, ArrayList<EnclSlotId*>* driveListArg, unsigned char adapterArg)
    : ParsedObject(commandTokenArg, adapterArg), fileName(fileNameArg), sataBridge(sataBridgeArg), offline(offlineArg),
      forceActivate(forceActivateArg), encDevId(encDevIdArg), downloadMode(downloadModeArg), driveList(driveListArg) {}

PdFwDownloadPo::~PdFwDownloadPo() { deleteAll(driveList); }

ParsedObject* PdFwDownloadPo::clone() {
    ArrayList<EnclSlotId*>* copy = cloneAll(driveList);
    // A null copy is an error only when there was a list to copy; a record without one can still
    // be cloned.
    if (driveList && !copy) return nullptr;
    PdFwDownloadPo* po = new (std::nothrow) PdFwDownloadPo(getCommandToken(), fileName, sataBridge, offline,
                                                           forceActivate, encDevId, downloadMode, copy, getAdapter());
    // The constructor did not run, so nothing took over the copied list and it has to be freed
    // here.
    if (!po) deleteAll(copy);
    return po;
}

Parser* PdFwDownloadParser::create(unsigned short commandToken) {
    return new (std::nothrow) PdFwDownloadParser(commandToken);
}

ArrayList<unsigned short>* PdFwDownloadParser::commandIds() {
    return newArrayList<unsigned short>({TOKEN_PDFWDOWNLOAD});
}

// Without -mode the download mode stays 7, and the flags stay 0 until their words are seen.
PdFwDownloadParser::PdFwDownloadParser(unsigned short commandTokenArg)
    : Parser(commandTokenArg), driveList(nullptr), sataBridge(0), offline(0), forceActivate(0), encDevId(0),
      downloadMode(7) {
    addKeyword("PdFwDownload", TOKEN_PDFWDOWNLOAD);
    addKeyword("Offline", TOKEN_OFFLINE);
    addKeyword("forceActivate", TOKEN_FORCEACTIVATE);
    addKeyword("SataBridge", TOKEN_SATA_BRIDGE);
    addKeyword("PhysDrv", TOKEN_PHYSDRV);
    addKeyword("EncdevId", TOKEN_ENCDEVID);
    addKeyword("f", TOKEN_FILE);
    addKeyword("mode", TOKEN_MODE);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("aAll", TOKEN_ALL_ADAPTER);
    addHandler(TOKEN_PDFWDOWNLOAD, bind(this, &PdFwDownloadParser::handleCommand));
    addHandler(TOKEN_SATA_BRIDGE, bind(this, &PdFwDownloadParser::handleFlag));
    addHandler(TOKEN_CHANNEL_TARGET_LIST, bind(this, &PdFwDownloadParser::handleDriveList));
    addHandler(TOKEN_PHYSDRV, bind(this, &PdFwDownloadParser::handleCommand));
    // A plain function rather than a member: the file name is kept by ParserUtil, and parse
    // fetches it from there.
    addHandler(TOKEN_FILE, ParserHandler::bindFunction(&ParserUtil::fileNameHandler));
    addHandler(TOKEN_OFFLINE, bind(this, &PdFwDownloadParser::handleFlag));
    addHandler(TOKEN_FORCEACTIVATE, bind(this, &PdFwDownloadParser::handleFlag));
    addHandler(TOKEN_ENCDEVID, bind(this, &PdFwDownloadParser::handleFlag));
    addHandler(TOKEN_ENCDEVID_LIST, bind(this, &PdFwDownloadParser::handleDeviceIdList));
    addHandler(TOKEN_MODE, bind(this, &PdFwDownloadParser::handleCommand));
    addHandler(TOKEN_NUMBER, bind(this, &PdFwDownloadParser::handleModeNumber));
}

PdFwDownloadParser::~PdFwDownloadParser() { deleteAll(driveList); }

// The command word, -PhysDrv and -mode: marked used.
int PdFwDownloadParser::handleCommand(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t || (t->getId() != TOKEN_PDFWDOWNLOAD && t->getId() != TOKEN_PHYSDRV && t->getId() != TOKEN_MODE)) return -1;
    t->setUsed(true);
    return 0;
}

int PdFwDownloadParser::handleFlag(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t) return -1;
    // The four flag words share this handler. Binding another word to it without adding a case
    // makes that word fail the parse.
    switch (t->getId()) {
    case TOKEN_SATA_BRIDGE: sataBridge = 1; break;
    case TOKEN_OFFLINE: offline = 1; break;
    case TOKEN_FORCEACTIVATE: forceActivate = 1; break;
    case TOKEN_ENCDEVID: encDevId = 1; break;
    default: return -1;
    }
    t->setUsed(true);
    return 0;
}

// Fills the same driveList as handleDeviceIdList, so whichever runs last supplies the drives.
int PdFwDownloadParser::handleDriveList(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t || t->getId() != TOKEN_CHANNEL_TARGET_LIST) return -1;
    const string* text = ParserUtil::textValue(t);
    deleteAll(driveList);
    // May be null for a missing or unusable text. The handler still succeeds, and parse refuses
    // the null list.
    driveList = ParserUtil::parseEnclSlotList(text ? text->c_str() : nullptr);
    t->setUsed(true);
    return 0;
}

// Only decimal device ids that fit 16 bits; anything else fails the parse.
int PdFwDownloadParser::handleDeviceIdList(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t || t->getId() != TOKEN_ENCDEVID_LIST) return -1;
    const string* text = ParserUtil::textValue(t);
    if (!text) return -1;
    deleteAll(driveList);
    // The result is stored even when null, so the pointer just deleted is overwritten and the
    // destructor cannot free it again.
    driveList = parseDeviceIdList(text->c_str());
    if (!driveList) return -1;
    t->setUsed(true);
    return 0;
}

// Bound to the number token itself; handleCommand merely marks the -mode word as used.
int PdFwDownloadParser::handleModeNumber(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    int v = 0;
    if (!t || !ParserUtil::numberValue(t, &v)) return -1;
    // 5 and 7 are the only modes accepted. Any other number prints a message and fails the parse.
    if (v != 5 && v != 7) {
        printMessage(kMsgText, "Unsupported mode \n");
        return -1;
    }
    downloadMode = v;
    t->setUsed(true);
    return 0;
}

ArrayList<ParsedObject*>* PdFwDownloadParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) != 0) return nullptr;
    // The word has a keyword and a handler, yet the command is refused with a message here, so
    // records built below have offline at 0.
    if (offline) {
        printMessage(kMsgText, "Invalid command.\n");
        return nullptr;
    }
    // Read after parseTokens, since the name is set by the file handler that runs during it.
    string fileName = ParserUtil::getFileName();
    const char* dot = strchr(fileName.c_str(), '.');
    // Compares four characters from the first dot, so "fw.dlp" and "fw.DLP" are refused. The null
    // test covers names without a dot.
    if (dot && (strncmp(dot, ".dlp", 4) == 0 || strncmp(dot, ".DLP", 4) == 0)) {
        printMessage(kMsgText, "This command is deprecated.\n");
        return nullptr;
    }
    // Some drive list is required, either enclosure and slot pairs or device ids.
    if (!driveList) return nullptr;
    return recordsPerAdapter([this, &fileName](unsigned char adapter) -> ParsedObject* {
        // Each record frees its list, so each needs a copy of its own; the parser frees the
        // original.
        ArrayList<EnclSlotId*>* copy = cloneAll(driveList);
        if (!copy) return nullptr;
        PdFwDownloadPo* po = new (std::nothrow) PdFwDownloadPo(getCommandToken(), fileName, sataBridge, offline,
                                                               forceActivate, encDevId, downloadMode, copy, adapter);
        if (!po) deleteAll(copy);
        return po;
    });
}
