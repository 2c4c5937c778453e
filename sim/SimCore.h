// Handler API of the controller simulator.
//
// A handler file (sim/dcmd_*.cpp) answers firmware requests from the simulated
// system's JSON state. It registers its handlers with static objects:
//
//   static int getPdInfo(sim::Request& rq) { ... return sim::kStOk; }
//   SIM_DCMD(0x02020000, getPdInfo);
//   SIM_PASSTHROUGH(0x12, inquiry);       // SCSI opcode (CDB byte 0)
//
// Direct commands and driver commands (0xF0xxxxxx) share one opcode table.
// A handler returns the firmware completion status (0 success). It reads and
// writes the data area only through the bounded accessors below (or within
// data()[0 .. length()-1]); the data area is a private copy of exactly length()
// bytes that the core moves to and from the caller's buffer by the transfer
// direction, so a handler can never write past the length it was given.
// Mailbox words may be changed; they are written back to the caller's block.
// A handler that changes the state calls markDirty(); the state is then
// saved once the request ends.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sim {

// Object keys in the usual byte order. A key asked for as a C string is
// compared as it is read, without measuring it first: look-ups by literal key
// are the simulator's most frequent step.
struct KeyLess {
    using is_transparent = void;
    static int order(const std::string& a, const char* b) noexcept {
        const size_t n = a.size();
        for (size_t i = 0; i < n; ++i) {
            const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
            if (y == 0) return 1;
            if (x != y) return x < y ? -1 : 1;
        }
        return b[n] == 0 ? 0 : -1;
    }
    bool operator()(const std::string& a, const std::string& b) const noexcept { return a < b; }
    bool operator()(const std::string& a, const char* b) const noexcept { return order(a, b) < 0; }
    bool operator()(const char* a, const std::string& b) const noexcept { return order(b, a) > 0; }
};
template <class Key, class Value, class... Unused>
using KeyMap = std::map<Key, Value, KeyLess, std::allocator<std::pair<const Key, Value>>>;

using Json = nlohmann::basic_json<KeyMap>;

// Transfer direction of a request, as seen from the host.
enum Direction : uint8_t { kDirNone = 0, kDirToCtrl = 1, kDirFromCtrl = 2, kDirBoth = 3 };

// Firmware completion statuses used by the simulator.
constexpr int kStOk = 0x00;
constexpr int kStInvalidCmd = 0x01;        // not supported at this time
constexpr int kStInvalidOpcode = 0x02;     // unknown opcode
constexpr int kStInvalidParameter = 0x03;  // bad arguments
constexpr int kStResourceBusy = 0x0B;      // the resource is busy (a learn cycle runs)
constexpr int kStNoCapacity = 0x0D;        // the drive is too small for what is asked
constexpr int kStNoDevice = 0x0C;          // the addressed device does not exist
constexpr int kStNotExist = 0x23;          // the addressed object does not exist
constexpr int kStClearRunning = 0x25;      // the drive is being cleared
constexpr int kStWrongState = 0x32;        // device state does not allow the command
constexpr int kStPlainDrive = 0x50;        // a drive that cannot encrypt for a secure virtual drive
constexpr int kStCachePreserved = 0x54;    // cache of offline or missing virtual drives is kept
constexpr int kStSequenceMismatch = 0x67;  // a written record's sequence word is not the current one
// Library statuses (not firmware).
constexpr int kLibUnknownController = 0x800A;
constexpr int kLibBadRequest = 0x8001;  // unknown request group or request
constexpr int kLibBadBlock = 0x8003;    // missing or too small data area

// SCSI status byte values for pass-throughs.
constexpr uint8_t kScsiGood = 0x00;
constexpr uint8_t kScsiCheckCondition = 0x02;

class Request {
public:
    enum Kind : uint8_t { kDcmd, kPassThrough };

    Request(Kind kind, Json& system, Json& controller, uint32_t opcode, Direction dir, std::vector<uint8_t>& data);

    Kind kind() const { return kind_; }
    // Direct/driver command opcode; for a pass-through the SCSI opcode (CDB byte 0).
    uint32_t opcode() const { return opcode_; }

    // Mailbox words, read and written by direct-command handlers.
    uint32_t mbox[3] = {0, 0, 0};
    // Byte i (0..11) of the mailbox, little-endian across the three words.
    uint8_t mboxByte(unsigned i) const;
    uint16_t mboxU16(unsigned byteOffset) const;  // bytes i, i+1
    void setMboxByte(unsigned i, uint8_t v);

    // Data area: exactly length() bytes.
    uint8_t* data() { return data_.data(); }
    void zero() { std::fill(data_.begin(), data_.end(), 0); }
    const uint8_t* data() const { return data_.data(); }
    uint32_t length() const { return static_cast<uint32_t>(data_.size()); }
    Direction direction() const { return dir_; }

    // Bounded writers: write nothing and answer false when [off, off+width)
    // does not lie inside the data area.
    bool put8(size_t off, uint8_t v);
    bool put16(size_t off, uint16_t v);
    bool put32(size_t off, uint32_t v);
    bool put64(size_t off, uint64_t v);
    bool putBytes(size_t off, const void* src, size_t n);
    // A text in a fixed field of `width` bytes: cut to the field, rest NUL.
    // Writes the part of the field that lies inside the data area.
    void putText(size_t off, size_t width, const std::string& text);
    // Space-padded text field (SCSI inquiry style).
    void putPadded(size_t off, size_t width, const std::string& text);

    // Bounded readers: 0 / empty outside the data area.
    uint8_t get8(size_t off) const;
    uint16_t get16(size_t off) const;
    uint32_t get32(size_t off) const;
    uint64_t get64(size_t off) const;
    std::string getText(size_t off, size_t width) const;  // up to the first NUL

    // Pass-through only.
    uint16_t deviceId() const { return deviceId_; }
    uint8_t lun() const { return lun_; }
    const uint8_t* cdb() const { return cdb_; }
    uint8_t cdbLength() const { return cdbLength_; }
    void setScsiStatus(uint8_t s) { scsiStatus_ = s; }
    uint8_t scsiStatus() const { return scsiStatus_; }
    // How many data bytes the device moved (defaults to the whole area).
    void setTransferred(uint32_t n) { transferred_ = n < length() ? n : length(); }
    uint32_t transferred() const { return transferred_; }

    // State.
    Json& system() { return system_; }          // the whole simulated system
    Json& controller() { return controller_; }  // the controller addressed
    uint64_t now() const;                       // virtual clock, seconds
    void markDirty() { dirty_ = true; }
    bool dirty() const { return dirty_; }

    // Set up by the core for a pass-through.
    void setPassThrough(uint16_t deviceId, uint8_t lun, const uint8_t* cdb, uint8_t cdbLength);

private:
    Kind kind_;
    Json& system_;
    Json& controller_;
    uint32_t opcode_;
    Direction dir_;
    std::vector<uint8_t>& data_;
    uint16_t deviceId_ = 0;
    uint8_t lun_ = 0;
    uint8_t cdb_[16] = {};
    uint8_t cdbLength_ = 0;
    uint8_t scsiStatus_ = kScsiGood;
    uint32_t transferred_ = 0;
    bool dirty_ = false;
};

using Handler = int (*)(Request&);

// Status of a pass-through command the device refused with CHECK CONDITION.
constexpr int kStScsiError = 0x2D;
// Refuses a pass-through command: CHECK CONDITION, no data, kStScsiError.
int refuseScsi(Request& rq);

// Static registration. The first registration of an opcode wins; later ones
// are recorded in duplicateRegistrations() (the simulator's tests check it).
struct DcmdRegistration {
    DcmdRegistration(uint32_t opcode, Handler h);
};
struct PassThroughRegistration {
    PassThroughRegistration(uint8_t scsiOpcode, Handler h);
};

Handler findDcmdHandler(uint32_t opcode);
Handler findPassThroughHandler(uint8_t scsiOpcode);
const std::vector<std::string>& duplicateRegistrations();

#define SIM_CONCAT2(a, b) a##b
#define SIM_CONCAT(a, b) SIM_CONCAT2(a, b)
#define SIM_DCMD(opcode, fn) static ::sim::DcmdRegistration SIM_CONCAT(simDcmdRegistration_, __COUNTER__)(opcode, fn)
#define SIM_PASSTHROUGH(scsiOpcode, fn) \
    static ::sim::PassThroughRegistration SIM_CONCAT(simPtRegistration_, __COUNTER__)(scsiOpcode, fn)

// Lookups in a controller object (null when absent). Drives are found through
// an index kept per controller object; forgetIndexes() drops them all (the
// state is reloaded).
Json* findDrive(Json& controller, uint16_t deviceId);
void forgetIndexes();
Json* findEnclosure(Json& controller, uint16_t deviceId);

// The last sequence number an event takes: the log's counter holds there for good, so
// that the numbers never start again at 0; each later event takes it too, in the place
// of the one before it in the log.
constexpr uint32_t kLastEventSeq = 0xFFFFFFFEu;
// Appends an event to the controller's log and answers it. Fields: seq, time,
// code, class, locale, description, plus any given in `extra`.
Json& addEvent(Json& controller, uint64_t time, uint32_t code, int8_t eventClass, uint16_t locale,
               const std::string& description, const Json& extra = Json::object());

// Background operation progress, 0..65535 (65535 complete), from the virtual clock.
uint16_t operationProgress(const Json& op, uint64_t now);
// Elapsed seconds of an operation (stops at its duration).
uint32_t operationElapsed(const Json& op, uint64_t now);

// Digest kept in place of a security key ("sha256:" and 64 hex digits):
// compare digests, never store or trace the key.
std::string keyDigest(const std::string& key);

// A controller property of "properties" read as a switch: `def` where it is not set.
bool propertyOn(const Json& controller, const char* key, bool def);

}  // namespace sim
