/*
 * Turns a tokenized reconstruction command into one record per adapter, holding the operation, the
 * RAID level, one virtual drive number and an optional list of drives to add or remove. The
 * constructor registers the words and binds the handlers; checkSyntax and parseTokens must both
 * succeed before parse reads the fields that the handlers fill. Several fields start at a value
 * meaning "not given", which lets a handler refuse a repeated option. The parser keeps its own
 * drive list and the records hold copies, so either can be destroyed first.
 */
#include "parsers/LdRecon.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {
ParserFactoryRegistration<LdReconstructParser> ldReconRegistration;
// Start value of operation and addRemove. Both later hold a token id, so no real id may equal
// 0xFFFF.
const unsigned short kNotGiven = 0xFFFF;

}  // namespace

LdReconstructParsedObject::LdReconstructParsedObject(unsigned short commandTokenArg, ArrayList<EnclSlotId*>* from,
                                                     unsigned short operationArg, unsigned short addRemoveArg,
                                                     unsigned char vdNumber, unsigned char raidLevelArg,
                                                     unsigned char forceArg, unsigned char adapterArg)
    : ParsedObject(commandTokenArg, adapterArg), force(forceArg), operation(operationArg), addRemove(addRemoveArg),
      vdNumber_(vdNumber), raidLevel(raidLevelArg), drives_(cloneAll(from)) {}

// Deletes the copy made by cloneAll in the constructor; the parser's list is a separate one.
LdReconstructParsedObject::~LdReconstructParsedObject() { deleteAll(drives_); }

ParsedObject* LdReconstructParsedObject::clone() {
    return new (std::nothrow)
        LdReconstructParsedObject(getCommandToken(), drives_, operation, addRemove, vdNumber_, raidLevel, force, 255);
}

Parser* LdReconstructParser::create(unsigned short commandToken) {
    return new (std::nothrow) LdReconstructParser(commandToken);
}

ArrayList<unsigned short>* LdReconstructParser::commandIds() { return newArrayList<unsigned short>({TOKEN_LDRECON}); }

LdReconstructParser::LdReconstructParser(unsigned short commandTokenArg)
    : LdObjectsParser(commandTokenArg), driveList_(nullptr), operation(kNotGiven), addRemove(kNotGiven),
      raidLevel(0xFF), force(0) {
    addKeyword("LDRecon", TOKEN_LDRECON);
    addKeyword("Start", TOKEN_START);
    addKeyword("ShowProg", TOKEN_SHOWPROG);
    addKeyword("ProgDsply", TOKEN_PROGDSPLY);
    addKeyword("Suspend", TOKEN_SUSPEND);
    addKeyword("RESUME", TOKEN_RESUME);
    addKeyword("Add", TOKEN_ADD);
    addKeyword("Rmv", TOKEN_RMV);
    addKeyword("L", TOKEN_LOGICAL_DRIVE);
    addKeyword("R", TOKEN_RAID);
    addKeyword("a", TOKEN_ADAPTER);
    addKeyword("PhysDrv", TOKEN_PHYSDRV);
    addHandler(TOKEN_CHANNEL_TARGET_LIST, bind(this, &LdReconstructParser::onDriveList));
    addHandler(TOKEN_RAID, bind(this, &LdReconstructParser::onRaidLevel));
    addHandler(TOKEN_ADD, bind(this, &LdReconstructParser::onAddRemove));
    addHandler(TOKEN_RMV, bind(this, &LdReconstructParser::onAddRemove));
    // Five words share one handler, which stores the token's own id as the operation. A new
    // operation word needs an entry here as well as a keyword above.
    for (unsigned short id : {TOKEN_START, TOKEN_SHOWPROG, TOKEN_PROGDSPLY, TOKEN_SUSPEND, TOKEN_RESUME})
        addHandler(id, bind(this, &LdReconstructParser::onOperation));
    addHandler(TOKEN_PHYSDRV, bind(this, &LdReconstructParser::onPhysDrv));
    addHandler(TOKEN_FORCE, bind(this, &LdReconstructParser::onForce));
}

// The list is still null here when no drive list was parsed.
LdReconstructParser::~LdReconstructParser() { deleteAll(driveList_); }

int LdReconstructParser::onDriveList(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    const string* text = ParserUtil::textValue(t);
    if (!text) return -1;
    // A later drive list replaces an earlier one, so the old list is freed before the pointer is
    // overwritten.
    deleteAll(driveList_);
    // A null result does not fail the handler; parse refuses it later if -Add or -Rmv was given.
    driveList_ = ParserUtil::parseEnclSlotList(text->c_str());
    t->setUsed(true);
    return 0;
}

int LdReconstructParser::onRaidLevel(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_RAID) != 0) return -1;
    // Checked whole: a number cut to 8 bits would ask for another level (256 for RAID 0).
    unsigned int value = 0;
    // Any level other than 0xFF means an earlier -R was accepted, so in "-R5 -R6" the second one
    // fails and the whole parse with it.
    if (raidLevel != 0xFF || ParserUtil::takeNumber(tokens, position, 0xFF, &value) != 0) return -1;
    raidLevel = static_cast<unsigned char>(value);
    return 0;
}

int LdReconstructParser::onAddRemove(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    // -Add and -Rmv share this one field, so giving both fails just as repeating one does.
    if (!t || addRemove != kNotGiven) return -1;
    t->setUsed(true);
    addRemove = t->getId();
    return 0;
}

int LdReconstructParser::onOperation(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    // One operation per command: after -Start has stored its id, a following -Suspend finds the
    // field taken and returns -1.
    if (!t || operation != kNotGiven) return -1;
    t->setUsed(true);
    operation = t->getId();
    return 0;
}

int LdReconstructParser::onPhysDrv(ArrayList<Token*>* tokens, unsigned char position) {
    return ParserUtil::takeKeyword(tokens, position, TOKEN_PHYSDRV);
}

int LdReconstructParser::onForce(ArrayList<Token*>* tokens, unsigned char position) {
    if (ParserUtil::takeKeyword(tokens, position, TOKEN_FORCE) != 0) return -1;
    force = 1;
    return 0;
}

ArrayList<ParsedObject*>* LdReconstructParser::parse(ArrayList<Token*>* tokens) {
    if (!checkSyntax(keywords, tokens) || parseTokens(tokens) != 0) return nullptr;
    // Adding or removing needs at least one drive. Without either word the list may be missing, as
    // for -ShowProg.
    if (addRemove != kNotGiven && (!driveList_ || driveList_->count() == 0)) return nullptr;
    // The record has room for one virtual drive, so the first entry is taken: a list of 2 and 3
    // gives 2, and an empty list gives 0.
    unsigned char vd = lds.count() > 0 ? lds.get(0) : 0;
    return recordsPerAdapter([this, vd](unsigned char adapter) -> ParsedObject* {
        return new (std::nothrow)
            LdReconstructParsedObject(commandToken, driveList_, operation, addRemove, vd, raidLevel, force, adapter);
    });
}
