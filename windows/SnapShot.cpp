/*
 * Parses the Snapshot command and its options into one record per adapter. The constructor ties
 * keywords to handlers, the handlers store what they read in the parser's fields, and parse()
 * copies those fields into the records, which then stand on their own. Options not given keep
 * marker values, such as 0xFF for a flag or kNoTime for a time, so that a given 0 can be told from
 * no value. Handlers answer 0 or -1 and mark the tokens they consume as used. The subcommand is
 * shared state: readFlag() reads a different form once enable has been seen.
 */
#include "windows/SnapShot.h"

#include <new>

#include "cli/ParserFactory.h"
#include "cli/ParserUtil.h"
#include "TokenIds.h"

namespace {

ParserFactoryRegistration<SnapShotParser> snapShotRegistration;

// Year 0xFFFF and hour 0xFF mean "not given". readTime() accepts years up to 0xFFFE and hours up
// to 23, so a real time cannot look like this.
const SnapshotTime kNoTime = {0xFFFF, 0, 0, 0xFF, 0, 0};
// Indexed by month - 1; readTime() raises February to 29 itself.
const unsigned char kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The number after the position, marked used; false when there is none.
bool nextNumber(ArrayList<Token*>* tokens, unsigned int position, int* value) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    // The token is marked used only after its value could be read, so a failed attempt leaves it
    // unmarked.
    if (!t || t->getId() != TOKEN_NUMBER || !ParserUtil::numberValue(t, value)) return false;
    t->setUsed(true);
    return true;
}

// The first step of most handlers: it consumes the option's own word, and false means that no
// token stands at the position.
bool markUsed(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t) return false;
    t->setUsed(true);
    return true;
}

}  // namespace

// ---- record -------------------------------------------------------------------

SnapShotParsedObject::SnapShotParsedObject(unsigned short commandTokenArg, unsigned char adapterArg,
                                           const SnapShotParser& p)
    : ParsedObject(commandTokenArg, adapterArg), allSnapshots(p.allSnapshots), force(p.force),
      autoSnapshot(p.autoSnapshot), autoDeleteOldestSnapshot(p.autoDeleteOldestSnapshot), createView(p.createView),
      snapshotTime(p.snapshotTime), viewTime(p.viewTime), ldList(4), subCommand(p.subCommand), sizeMb(p.sizeMb),
      targetId(p.targetId), firstLd(0xFF), snapshotName_(p.snapshotName), viewName_(p.viewName),
      accessPolicy_(p.accessPolicy) {
    // The cast is there to call count() and get() through a const parser; the list is not changed.
    // The record gets its own copy of the drive numbers.
    ArrayList<unsigned char>& lds = const_cast<SnapShotParser&>(p).lds;
    for (unsigned char i = 0; i < lds.count(); ++i) ldList.add(lds.get(i));
}

// Used by clone(). Unlike the constructor above it also carries firstLd over, which is set after
// construction. A field added to the record must be added here too, or clones lose it.
SnapShotParsedObject::SnapShotParsedObject(const SnapShotParsedObject& o)
    : ParsedObject(o.getCommandToken(), o.getAdapter()), allSnapshots(o.allSnapshots), force(o.force),
      autoSnapshot(o.autoSnapshot), autoDeleteOldestSnapshot(o.autoDeleteOldestSnapshot), createView(o.createView),
      snapshotTime(o.snapshotTime), viewTime(o.viewTime), ldList(4), subCommand(o.subCommand), sizeMb(o.sizeMb),
      targetId(o.targetId), firstLd(o.firstLd), snapshotName_(o.snapshotName_), viewName_(o.viewName_),
      accessPolicy_(o.accessPolicy_) {
    ArrayList<unsigned char>& lds = const_cast<ArrayList<unsigned char>&>(o.ldList);
    for (unsigned char i = 0; i < lds.count(); ++i) ldList.add(lds.get(i));
}

ParsedObject* SnapShotParsedObject::clone() { return new (std::nothrow) SnapShotParsedObject(*this); }

uint8_t SnapShotParsedObject::getLdNumber(unsigned char i) const {
    ArrayList<unsigned char>& lds = const_cast<ArrayList<unsigned char>&>(ldList);
    // Beyond the end of the list the answer is 64, so a caller can walk upwards until it meets
    // that value.
    return i < lds.count() ? lds.get(i) : 64;
}

int SnapShotParsedObject::getSnapshotTime(SnapshotTime* out) const {
    // 1 means that no time was given, and *out is then left untouched; getViewTime() follows the
    // same rule.
    if (snapshotTime.year == 0xFFFF) return 1;
    *out = snapshotTime;
    return 0;
}

int SnapShotParsedObject::getViewTime(SnapshotTime* out) const {
    if (viewTime.year == 0xFFFF) return 1;
    *out = viewTime;
    return 0;
}

// ---- parser ---------------------------------------------------------------------

Parser* SnapShotParser::create(unsigned short commandToken) { return new (std::nothrow) SnapShotParser(commandToken); }

ArrayList<unsigned short>* SnapShotParser::commandIds() { return newArrayList<unsigned short>({TOKEN_SNAPSHOT}); }

// The two automatic flags, the target id and the access policy start at 0xFF because 0 is a value
// they can be given. A size of 0 can serve as "not given", since onSize() refuses it.
SnapShotParser::SnapShotParser(unsigned short commandTokenArg)
    : LdObjectsParser(commandTokenArg), force(0), allSnapshots(0), autoSnapshot(0xFF), autoDeleteOldestSnapshot(0xFF),
      createView(0), subCommand(SNAP_NONE), sizeMb(0), targetId(0xFF), snapshotTime(kNoTime), viewTime(kNoTime),
      accessPolicy(0xFF) {
    static const struct {
        unsigned short id;
        const char* text;
    } kKeywords[] = {
        {TOKEN_SNAPSHOT, "Snapshot"},
        {TOKEN_ENABLE, "Enbl"},
        {TOKEN_DISABLE, "Dsbl"},
        {TOKEN_TAKE_SNAPSHOT, "TakeSnapshot"},
        {TOKEN_AUTO_SNAPSHOT, "AutoSnapshot"},
        {TOKEN_DELETE_SNAPSHOT, "DeleteSnapshot"},
        {TOKEN_AUTO_DELETE_OLDEST_SNAPSHOT, "AutoDeleteOldestSnapshot"},
        {TOKEN_CLEAN_SNAPSHOT, "CleanSnapshot"},
        {TOKEN_CREATE_VIEW, "CREATEVIEW"},
        {TOKEN_DELETE_VIEW, "DELETEVIEW"},
        {TOKEN_PRINFO, "INFO"},
        {TOKEN_VIEW_INFO, "GETVIEWINFO"},
        {TOKEN_SIZE, "SIZE"},
        {TOKEN_SNAPSHOT_TARGETID, "SNAPSHOTREPOSITORYLD"},
        {TOKEN_VIEW_TARGETID, "VIEWTARGETID"},
        {TOKEN_SNAPSHOT_NAME, "SnapshotName"},
        {TOKEN_VIEW_NAME, "ViewName"},
        {TOKEN_ACCESS_RW, "RW"},
        {TOKEN_ACCESS_RO, "RO"},
        {TOKEN_ACCESS_BLK, "BLK"},
        {TOKEN_ROLLBACK, "Rollback"},
        {TOKEN_SNAPSHOT_SETPROP, "SetProp"},
        {TOKEN_SNAPSHOT_TIME, "SnapshotTime"},
        {TOKEN_VIEW_TIME, "ViewTime"},
        {TOKEN_ALL, "all"},
        {TOKEN_FORCE, "force"},
        {TOKEN_YES, "Y"},
        {TOKEN_ALL_ADAPTER, "aAll"},
        {TOKEN_ADAPTER, "a"},
    };
    // Every word of the table becomes a keyword, but the adapter words get no handler in this
    // constructor.
    for (const auto& k : kKeywords) addKeyword(k.text, k.id);

    addHandler(TOKEN_SNAPSHOT, bind(this, &SnapShotParser::onCommandWord));
    // These words share one handler, which tells them apart by token id; an id added here needs a
    // case in onSubCommand() as well, or its word is refused.
    for (unsigned short id :
         {TOKEN_PRINFO, TOKEN_ENABLE, TOKEN_DISABLE, TOKEN_TAKE_SNAPSHOT, TOKEN_DELETE_SNAPSHOT, TOKEN_CREATE_VIEW,
          TOKEN_DELETE_VIEW, TOKEN_CLEAN_SNAPSHOT, TOKEN_ROLLBACK, TOKEN_SNAPSHOT_SETPROP, TOKEN_VIEW_INFO})
        addHandler(id, bind(this, &SnapShotParser::onSubCommand));
    addHandler(TOKEN_SIZE, bind(this, &SnapShotParser::onSize));
    // Both target options store into the same field, so if both are given the one handled last
    // counts.
    addHandler(TOKEN_SNAPSHOT_TARGETID, bind(this, &SnapShotParser::onTargetId));
    addHandler(TOKEN_VIEW_TARGETID, bind(this, &SnapShotParser::onTargetId));
    addHandler(TOKEN_SNAPSHOT_NAME, bind(this, &SnapShotParser::onSnapshotName));
    addHandler(TOKEN_VIEW_NAME, bind(this, &SnapShotParser::onViewName));
    addHandler(TOKEN_SNAPSHOT_TIME, bind(this, &SnapShotParser::onSnapshotTime));
    addHandler(TOKEN_VIEW_TIME, bind(this, &SnapShotParser::onViewTime));
    for (unsigned short id : {TOKEN_ACCESS_RW, TOKEN_ACCESS_RO, TOKEN_ACCESS_BLK})
        addHandler(id, bind(this, &SnapShotParser::onAccessPolicy));
    addHandler(TOKEN_FORCE, bind(this, &SnapShotParser::onForce));
    // "Y" has the same effect as "force".
    addHandler(TOKEN_YES, bind(this, &SnapShotParser::onForce));
    addHandler(TOKEN_ALL, bind(this, &SnapShotParser::onAll));
    addHandler(TOKEN_AUTO_SNAPSHOT, bind(this, &SnapShotParser::onAutoSnapshot));
    addHandler(TOKEN_AUTO_DELETE_OLDEST_SNAPSHOT, bind(this, &SnapShotParser::onAutoDeleteOldestSnapshot));
}

int SnapShotParser::onCommandWord(ArrayList<Token*>* tokens, unsigned char position) {
    return markUsed(tokens, position) ? 0 : -1;
}

int SnapShotParser::onSubCommand(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t) return -1;
    // A later subcommand replaces an earlier one, with CREATEVIEW as the exception.
    switch (t->getId()) {
    case TOKEN_ENABLE: subCommand = SNAP_ENABLE; break;
    case TOKEN_DISABLE: subCommand = SNAP_DISABLE; break;
    case TOKEN_TAKE_SNAPSHOT: subCommand = SNAP_TAKE; break;
    case TOKEN_DELETE_SNAPSHOT: subCommand = SNAP_DELETE; break;
    case TOKEN_CREATE_VIEW:
        // CREATEVIEW can stand alone or accompany another subcommand. Alone it becomes
        // SNAP_CREATE_VIEW; after TakeSnapshot the subcommand stays SNAP_TAKE and just createView
        // is set. In the reverse order TakeSnapshot overwrites the subcommand and createView
        // remains 1, so both orders end alike.
        if (subCommand == SNAP_NONE) subCommand = SNAP_CREATE_VIEW;
        createView = 1;
        break;
    case TOKEN_DELETE_VIEW: subCommand = SNAP_DELETE_VIEW; break;
    case TOKEN_ROLLBACK: subCommand = SNAP_ROLLBACK; break;
    case TOKEN_PRINFO: subCommand = SNAP_INFO; break;
    case TOKEN_CLEAN_SNAPSHOT: subCommand = SNAP_CLEAN; break;
    case TOKEN_SNAPSHOT_SETPROP: subCommand = SNAP_SETPROP; break;
    case TOKEN_VIEW_INFO: subCommand = SNAP_VIEW_INFO; break;
    default: return -1;
    }
    t->setUsed(true);
    return 0;
}

int SnapShotParser::onSize(ArrayList<Token*>* tokens, unsigned char position) {
    int v = 0;
    // The tests run left to right: the option word is consumed first, then the number behind it,
    // and a size of 0 or less is refused before sizeMb is touched.
    if (!markUsed(tokens, position) || !nextNumber(tokens, position + 1u, &v) || v <= 0) return -1;
    sizeMb = uint32_t(v);
    return 0;
}

int SnapShotParser::onTargetId(ArrayList<Token*>* tokens, unsigned char position) {
    int v = 0;
    if (!markUsed(tokens, position) || !nextNumber(tokens, position + 1u, &v)) return -1;
    targetId = uint8_t(v);
    return 0;
}

int SnapShotParser::readText(ArrayList<Token*>* tokens, unsigned char position, string* out) {
    if (!markUsed(tokens, position)) return -1;
    Token* t = ParserUtil::tokenAt(tokens, position + 1u);
    // A missing token, a token of another kind and one without a text all end as null here, so a
    // single test covers them; *out then keeps its old value.
    const string* text = t && t->getId() == TOKEN_ALPHANUM_CONSTANT ? ParserUtil::textValue(t) : nullptr;
    if (!text) return -1;
    t->setUsed(true);
    *out = *text;
    return 0;
}

int SnapShotParser::onSnapshotName(ArrayList<Token*>* tokens, unsigned char position) {
    return readText(tokens, position, &snapshotName);
}

int SnapShotParser::onViewName(ArrayList<Token*>* tokens, unsigned char position) {
    return readText(tokens, position, &viewName);
}

// Two groups in either order: a date yyyymmdd, or hh mm ss.
int SnapShotParser::readTime(ArrayList<Token*>* tokens, unsigned char position, SnapshotTime* time) {
    if (!markUsed(tokens, position)) return -1;
    // `at` moves on by the tokens a group uses, one for a date and three for a time. "20240229 10
    // 30 0" and "10 30 0 20240229" therefore give the same result.
    unsigned int at = position + 1u;
    for (int group = 0; group < 2; ++group) {
        int v = 0;
        if (!nextNumber(tokens, at++, &v) || v < 0) return -1;
        // The size of the number decides the group: up to 23 it is an hour, anything larger a
        // date.
        if (v > 23) {
            // A year already set means a second date, either in this option or from an earlier use
            // of it; both are refused.
            if (time->year != 0xFFFF) return -1;
            // Splits yyyymmdd by its decimal places: 20240229 gives year 2024, month 229 / 100 = 2
            // and day 29.
            unsigned year = unsigned(v) / 10000, month = unsigned(v) % 10000 / 100, day = unsigned(v) % 100;
            // The month must be checked before it is used as an index into kMonthDays.
            if (month < 1 || month > 12 || day < 1) return -1;
            unsigned most = kMonthDays[month - 1];
            if (month == 2 && year % 4 == 0) most = 29;
            // The year limit keeps the value within 16 bits and leaves 0xFFFF free as the "not
            // given" mark. The fields are stored only after this last test, so a refused date
            // changes nothing.
            if (day > most || year > 0xFFFE) return -1;
            time->year = uint16_t(year);
            time->month = uint8_t(month);
            time->day = uint8_t(day);
        } else {
            // The hour plays the part the year plays for dates: once set, a second time is
            // refused.
            if (time->hour != 0xFF) return -1;
            time->hour = uint8_t(v);
            int m = 0, s = 0;
            // The || operators fix the order of the two at++ steps, so minutes are read before
            // seconds.
            if (!nextNumber(tokens, at++, &m) || !nextNumber(tokens, at++, &s) || m < 0 || m > 59 || s < 0 || s > 59) {
                // The hour was stored before its minutes and seconds were checked; putting the
                // mark back leaves the time as not given.
                time->hour = 0xFF;
                return -1;
            }
            time->minute = uint8_t(m);
            time->second = uint8_t(s);
        }
    }
    // Succeeds only with both a date and a time present.
    return time->year != 0xFFFF && time->hour != 0xFF ? 0 : -1;
}

int SnapShotParser::onSnapshotTime(ArrayList<Token*>* tokens, unsigned char position) {
    return readTime(tokens, position, &snapshotTime);
}

int SnapShotParser::onViewTime(ArrayList<Token*>* tokens, unsigned char position) {
    return readTime(tokens, position, &viewTime);
}

int SnapShotParser::onAccessPolicy(ArrayList<Token*>* tokens, unsigned char position) {
    Token* t = ParserUtil::tokenAt(tokens, position);
    if (!t) return -1;
    // RW is 0 and RO is 2; 3 stands for BLK, the only other word registered for this handler. The
    // value 1 is not produced here.
    accessPolicy = t->getId() == TOKEN_ACCESS_RW ? 0 : t->getId() == TOKEN_ACCESS_RO ? 2 : 3;
    t->setUsed(true);
    return 0;
}

int SnapShotParser::onForce(ArrayList<Token*>* tokens, unsigned char position) {
    force = 1;
    return markUsed(tokens, position) ? 0 : -1;
}

int SnapShotParser::onAll(ArrayList<Token*>* tokens, unsigned char position) {
    allSnapshots = 1;
    return markUsed(tokens, position) ? 0 : -1;
}

// Under enable the flag alone; elsewhere followed by 0 or 1.
int SnapShotParser::readFlag(ArrayList<Token*>* tokens, unsigned char position, uint8_t* flag) {
    if (!markUsed(tokens, position)) return -1;
    // Depends on word order: the enable word must have been handled before the flag. "Enbl
    // AutoSnapshot" gives 1 with no number, while "SetProp AutoSnapshot 0" reads the 0; in any
    // other subcommand a missing number is an error.
    if (subCommand == SNAP_ENABLE) {
        *flag = 1;
        return 0;
    }
    int v = 0;
    if (!nextNumber(tokens, position + 1u, &v) || (v != 0 && v != 1)) return -1;
    *flag = uint8_t(v);
    return 0;
}

int SnapShotParser::onAutoSnapshot(ArrayList<Token*>* tokens, unsigned char position) {
    return readFlag(tokens, position, &autoSnapshot);
}

int SnapShotParser::onAutoDeleteOldestSnapshot(ArrayList<Token*>* tokens, unsigned char position) {
    return readFlag(tokens, position, &autoDeleteOldestSnapshot);
}

ArrayList<ParsedObject*>* SnapShotParser::parse(ArrayList<Token*>* tokens) {
    // Either failure returns null before a record is made; the fields are complete only after
    // parseTokens() has run, so the records must be built last.
    if (!checkSyntax(keywords, tokens)) return nullptr;
    if (parseTokens(tokens) == -1) return nullptr;
    return recordsPerAdapter([this](unsigned char adapter) -> ParsedObject* {
        SnapShotParsedObject* r = new (std::nothrow) SnapShotParsedObject(commandToken, adapter, *this);
        // firstLd takes the first drive number of the list; with an empty list it keeps the 0xFF
        // from the record's constructor. The test of r covers a failed allocation, and the null is
        // then passed on.
        if (r && lds.count() > 0) r->setFirstLd(lds.get(0));
        return r;
    });
}
