// -Snapshot: point-in-time snapshots of virtual drives and their views.
#pragma once
#include <cstdint>

#include "util/CppStr.h"
#include "cli/ListParsers.h"
#include "cli/ParsedObject.h"

// A time stamp as typed: year 0xFFFF and hour 0xFF mean not given.
struct SnapshotTime {
    uint16_t year;
    uint8_t month, day, hour, minute, second;
};

// SnapShotCp::process switches on these codes. SNAP_NONE matches no case there, so a record
// carrying it changes nothing and yields the status of the drive lookup.
enum : uint32_t {
    SNAP_ENABLE = 0,
    SNAP_DISABLE = 1,
    SNAP_TAKE = 2,
    SNAP_DELETE = 3,
    SNAP_CREATE_VIEW = 4,
    SNAP_DELETE_VIEW = 5,
    SNAP_ROLLBACK = 6,
    SNAP_INFO = 7,
    SNAP_CLEAN = 8,
    SNAP_SETPROP = 9,
    SNAP_VIEW_INFO = 10,
    SNAP_NONE = 11,
};

// Marks a byte option that was not typed. 0 cannot serve for this, because 0 is a real flag value
// and a real access policy.
enum : uint8_t { SNAP_NOT_GIVEN = 0xFF };

class SnapShotParser;

// One parsed command as SnapShotCp reads it. Which fields matter depends on subCommand, and one
// record can name several drives through ldList.
class SnapShotParsedObject : public ParsedObject {
public:
    SnapShotParsedObject(unsigned short commandToken, unsigned char adapter, const SnapShotParser& p);
    SnapShotParsedObject(const SnapShotParsedObject& other);
    ParsedObject* clone() override;

    uint32_t getSubCommand() const { return subCommand; }
    // Widened to 64 bits so that a caller can multiply by 2048 without overflow: 2097152 MB is
    // already 2^32 sectors.
    uint64_t getSize() const { return sizeMb; }
    // Shares sizeMb with getSize, so a record carries a single size whose meaning follows from the
    // sub-command.
    uint64_t getViewSize() const { return sizeMb; }
    // Names the repository drive for SNAP_ENABLE and the view to show for SNAP_VIEW_INFO, where
    // SNAP_NOT_GIVEN lists the controller's views instead.
    uint8_t getTargetId() const { return targetId; }
    string getSnapshotName() const { return snapshotName_; }
    string getViewName() const { return viewName_; }
    uint8_t getFirstLd() const { return firstLd; }
    void setFirstLd(uint8_t n) { firstLd = n; }
    uint8_t getLdCount() const { return ldList.count(); }
    uint8_t getLdNumber(unsigned char i) const;
    // 1 (out untouched) when no time was given, else 0.
    int getSnapshotTime(SnapshotTime* out) const;
    // SnapShotCp reads a 0 result as a typed view time, the same convention as getSnapshotTime.
    int getViewTime(SnapshotTime* out) const;
    uint8_t getAccessPolicy() const { return accessPolicy_; }

    uint8_t allSnapshots;
    // Must be exactly 1 before SNAP_DELETE touches a snapshot.
    uint8_t force;
    // SNAP_NOT_GIVEN makes SNAP_SETPROP leave this setting alone; autoDeleteOldestSnapshot follows
    // the same rule.
    uint8_t autoSnapshot;
    uint8_t autoDeleteOldestSnapshot;
    uint8_t createView;

private:
    SnapshotTime snapshotTime;
    SnapshotTime viewTime;
    ArrayList<unsigned char> ldList;
    uint32_t subCommand;
    uint32_t sizeMb;
    uint8_t targetId;
    uint8_t firstLd;
    string snapshotName_;
    string viewName_;
    uint8_t accessPolicy_;
};

class SnapShotParser : public LdObjectsParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit SnapShotParser(unsigned short commandToken);
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

    int onCommandWord(ArrayList<Token*>* tokens, unsigned char position);
    int onSubCommand(ArrayList<Token*>* tokens, unsigned char position);
    int onSize(ArrayList<Token*>* tokens, unsigned char position);
    int onTargetId(ArrayList<Token*>* tokens, unsigned char position);
    int onSnapshotName(ArrayList<Token*>* tokens, unsigned char position);
    int onViewName(ArrayList<Token*>* tokens, unsigned char position);
    int onSnapshotTime(ArrayList<Token*>* tokens, unsigned char position);
    int onViewTime(ArrayList<Token*>* tokens, unsigned char position);
    int onAccessPolicy(ArrayList<Token*>* tokens, unsigned char position);
    int onForce(ArrayList<Token*>* tokens, unsigned char position);
    int onAll(ArrayList<Token*>* tokens, unsigned char position);
    int onAutoSnapshot(ArrayList<Token*>* tokens, unsigned char position);
    int onAutoDeleteOldestSnapshot(ArrayList<Token*>* tokens, unsigned char position);

private:
    // The record's constructor takes a parser whose option fields are private and have no getters,
    // so friendship is its way to them.
    friend class SnapShotParsedObject;
    int readTime(ArrayList<Token*>* tokens, unsigned char position, SnapshotTime* time);
    int readFlag(ArrayList<Token*>* tokens, unsigned char position, uint8_t* flag);
    int readText(ArrayList<Token*>* tokens, unsigned char position, string* out);

    uint8_t force;
    uint8_t allSnapshots;
    uint8_t autoSnapshot;
    uint8_t autoDeleteOldestSnapshot;
    uint8_t createView;
    uint32_t subCommand;
    uint32_t sizeMb;
    uint8_t targetId;
    string snapshotName;
    string viewName;
    SnapshotTime snapshotTime;
    SnapshotTime viewTime;
    uint8_t accessPolicy;
};
