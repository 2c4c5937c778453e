// Firmware command parameter objects and the 64-byte Ozm frame they carry.
#pragma once
#include <cstdint>

// The opcodes the direct and driver commands carry (generated from ctrl/Opcodes.def).
#include "Opcodes.h"

class ControllerId;

enum : uint8_t {
    DP_KIND_DCMD = 0,
    DP_KIND_DCDB = 1,
    DP_KIND_DRIVER = 2,
    DP_KIND_STP = 3,
};

enum : uint8_t {
    OZM_FRAME_LD_SCSI = 3,
    OZM_FRAME_PD_SCSI = 4,
    OZM_FRAME_DCMD = 5,
};

// Transfer directions (bits 3 and 4 of the flags word).
enum : uint8_t {
    DIR_NONE = 0,
    DIR_TO_CTRL = 1,
    DIR_FROM_CTRL = 2,
    DIR_BOTH = 3,
};

enum { OZM_FRAME_SIZE = 64, OZM_FRAME_BLOCK_SIZE = 65536 + 1024 };

// The firmware's 64-byte command frame, placed at a 64 KiB boundary inside its own block.
class OzmFrame {
public:
    OzmFrame();
    ~OzmFrame();
    OzmFrame(const OzmFrame&) = delete;
    OzmFrame& operator=(const OzmFrame&) = delete;
    void setU8(uint32_t offset, uint8_t value);
    void setU16(uint32_t offset, uint16_t value);
    void setU32(uint32_t offset, uint32_t value);
    // Null when the block could not be allocated.
    uint8_t* getFrame() const { return frame_; }
    uint8_t getU8(uint32_t offset) const;
    uint16_t getU16(uint32_t offset) const;
    uint32_t getU32(uint32_t offset) const;
private:
    uint8_t* block_;
    uint8_t* frame_;
};

class DpParams {
public:
    explicit DpParams(void* buffer) : buffer_(buffer) {}
    virtual uint8_t paramsType() const = 0;
    virtual ~DpParams() {}
    DpParams(const DpParams&) = delete;
    DpParams& operator=(const DpParams&) = delete;
    void* getBuffer() const { return buffer_; }
private:
    void* buffer_;
};

class OzmDpParams : public DpParams {
public:
    OzmDpParams(void* buffer, uint8_t frameCommand);
    ~OzmDpParams() override;
    virtual uint8_t frameCommand() const { return frameCommand_; }
    virtual void fillFrame() = 0;
    virtual uint32_t dataLength() const = 0;
    virtual uint16_t frameFlags() const = 0;
    virtual uint32_t controlCode() const = 0;
    virtual uint16_t timeout() const = 0;

    ControllerId* getControllerId() const { return controllerId_; }
    void setControllerId(ControllerId* id) { controllerId_ = id; }
    OzmFrame* getFrame() const { return frame_; }
    // False when the frame block could not be allocated; such a request is never sent.
    bool hasFrame() const { return frame_ && frame_->getFrame(); }

private:
    ControllerId* controllerId_;
    uint8_t frameCommand_;
    OzmFrame* frame_;
};

// Firmware direct command: opcode, three mailbox words and a data buffer.
class DcmdOzmDpParams : public OzmDpParams {
public:
    DcmdOzmDpParams(uint32_t opcode, uint32_t mbox0, uint32_t mbox1, uint32_t mbox2, void* buffer, uint32_t dataLength,
                    uint16_t timeout, uint32_t controlCode);
    uint8_t paramsType() const override { return DP_KIND_DCMD; }
    void fillFrame() override;
    uint32_t dataLength() const override;
    uint16_t frameFlags() const override;
    uint32_t controlCode() const override { return controlCode_; }
    uint16_t timeout() const override { return timeout_; }

    uint32_t getOpcode() const { return opcode_; }
    uint32_t getMbox0() const { return mbox_[0]; }
    uint32_t getMbox1() const { return mbox_[1]; }
    uint32_t getMbox2() const { return mbox_[2]; }
    // The mailbox as the controller returned it.
    void setMailbox(uint32_t mbox0, uint32_t mbox1, uint32_t mbox2);

protected:
    uint32_t callerLength() const { return callerLength_; }

private:
    uint32_t opcode_;
    uint32_t mbox_[3];
    uint32_t callerLength_;
    uint16_t timeout_;
    uint32_t controlCode_;
};

// Direct command with its own length and direction rules for a few opcodes.
class DcmdOzmDpPrvParams : public DcmdOzmDpParams {
public:
    DcmdOzmDpPrvParams(uint32_t opcode, uint32_t mbox0, uint32_t mbox1, uint32_t mbox2, void* buffer,
                       uint32_t dataLength, uint16_t timeout, uint32_t controlCode);
    uint32_t dataLength() const override;
    uint16_t frameFlags() const override;
};

// SCSI pass-through. The target id is the drive's full 16-bit device id; the frame,
// whose target field is one byte, carries its low byte.
class DcdbOzmDpParams : public OzmDpParams {
public:
    DcdbOzmDpParams(uint8_t frameCommand, uint16_t targetId, uint8_t lun, uint8_t cdbLength, const uint8_t* cdb,
                    uint32_t dataLength, void* buffer, uint8_t direction, uint8_t senseLength, void* senseBuffer,
                    uint16_t timeout, uint32_t controlCode);
    uint8_t paramsType() const override { return DP_KIND_DCDB; }
    void fillFrame() override;
    uint32_t dataLength() const override { return dataLength_; }
    uint16_t frameFlags() const override { return flags_; }
    uint32_t controlCode() const override { return controlCode_; }
    uint16_t timeout() const override { return timeout_; }

    uint16_t getTargetId() const { return targetId_; }
    uint8_t getLun() const { return lun_; }
    uint8_t getCdbLength() const { return cdbLength_; }
    const uint8_t* getCdb() const { return cdb_; }
    uint8_t getSenseLength() const { return senseLength_; }
    void* getSenseBuffer() const { return senseBuffer_; }

private:
    uint16_t targetId_;
    uint8_t lun_;
    uint8_t senseLength_;
    void* senseBuffer_;
    uint32_t dataLength_;
    uint16_t flags_;
    uint8_t cdbLength_;
    uint8_t cdb_[16];
    uint16_t timeout_;
    uint32_t controlCode_;
};

// Command for the controller's operating-system driver (opcodes 0xF0xxxxxx).
class DriverOzmDPParams : public OzmDpParams {
public:
    DriverOzmDPParams(uint32_t opcode, uint32_t mbox0, uint32_t mbox1, uint32_t mbox2, void* buffer,
                      uint32_t dataLength, uint16_t timeout, uint32_t controlCode);
    uint8_t paramsType() const override { return DP_KIND_DRIVER; }
    void fillFrame() override;
    uint32_t dataLength() const override;
    uint16_t frameFlags() const override;
    uint32_t controlCode() const override { return opcode_ & 0xFFFF0000u; }
    uint16_t timeout() const override { return 180; }

    uint32_t getOpcode() const { return opcode_; }
    uint32_t getMbox0() const { return mbox_[0]; }
    uint32_t getMbox1() const { return mbox_[1]; }
    uint32_t getMbox2() const { return mbox_[2]; }
    void setMailbox(uint32_t mbox0, uint32_t mbox1, uint32_t mbox2);

private:
    uint32_t opcode_;
    uint32_t mbox_[3];
};
