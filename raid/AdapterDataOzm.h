// Adapter data over the controller's firmware records, cached per adapter object.
#pragma once

#include "raid/AdapterData.h"
#include "ctrl/CtrlInfoRecord.h"

enum {
    CTRL_PROPERTIES_SIZE = sizeof(ControllerProperties),
    MFG_DEFAULTS_SIZE = 72,
    OEM_INFO_SIZE = 24,
};


// PHY list: count, then sixteen 16-byte entries from 8.
enum {
    PHY_LIST_SIZE = 264,
    PHY_LIST_HEADER = 8,
    PHY_ENTRY_SIZE = 16,
    PHY_LIST_ROOM = 16,
};

class AdapterDataOzm : public AdapterData {
public:
    explicit AdapterDataOzm(Controller* controller);
    ~AdapterDataOzm() override;
    string toString() override { return string(); }

#define ADAPTER_OP(name, params, args) int name params override;
    ADAPTER_PROPERTY_OPS
    ADAPTER_INFO_OPS
    ADAPTER_EVENT_OPS
    ADAPTER_CONNECTOR_OPS
    ADAPTER_BIOS_OPS
    ADAPTER_SCHEDULE_OPS
    ADAPTER_SECURITY_OPS
#undef ADAPTER_OP

    int isSpannedRaidLevel(uint8_t level) override;
    int isRealTimeSchedulingSupported() override;
    int getBootVirtualDisk(VdIdOzm** out) override;
    int getBootPhysicalDevice(uint16_t* out) override;

    // Fetches the controller information record once; 0 or the fetch status.
    int loadControllerInfo();
    // Drops the cached controller information so the next query reads it again.
    void dropControllerInfo();
    int loadMfgDefaults();
    const uint8_t* mfgDefaultsRecord() const { return mfgDefaults; }
    // The SAS connector list, read once; 0 or the fetch status.
    int loadSasConnectors();
    const uint8_t* sasConnectorRecord() const { return sasConnectors; }
    // The loaded controller information; only after loadControllerInfo returned 0.
    const ControllerInfo& infoRecord() const { return *info; }
    uint8_t* propertiesRecord() const { return properties; }
    bool propertiesChanged() const { return propertiesDirty != 0; }
    // Fetches the OEM information record once; 0 or the fetch status.
    int loadOemInfo();
    const uint8_t* oemInfoRecord() const { return oemInfo_; }

protected:
    // The OEM record, read once per adapter object (it never changes).
    int readOemInfo(uint8_t* buf, bool prv);
    // The loaded controller information as bytes, for the accessors by offset.
    const uint8_t* infoBytes() const;
    // Reads one byte of the controller information into out.
    int infoByte(uint32_t offset, uint8_t* out);
    int infoBit(uint32_t offset, int bit, uint8_t* out);
    int infoU16(uint32_t offset, uint16_t* out);
    int propByte(uint32_t offset, uint8_t* out);
    int propBit(uint32_t offset, int bit, uint8_t* out);
    int propBit32(uint32_t offset, int bit, int32_t* out);
    int propU16(uint32_t offset, uint16_t* out);
    int setPropByte(uint32_t offset, uint8_t v);
    int setPropBit(uint32_t offset, int bit, uint32_t v);
    int setPropU16(uint32_t offset, uint16_t v);

    uint8_t* properties;
    uint8_t* eventLogInfo;
    uint8_t* biosData;
    ControllerInfo* info;
    uint8_t* mfgDefaults;
    uint8_t* patrolRead;
    uint32_t configAllowedOps;
    uint8_t* connectorModes;
    uint8_t* sasConnectors;
    uint8_t* ccSchedule;
    uint8_t* phys;
    uint8_t propertiesDirty;
    uint8_t connectorModesDirty;
    uint8_t biosDataDirty;

private:
    AdapterDataOzm(const AdapterDataOzm&);
    AdapterDataOzm& operator=(const AdapterDataOzm&);
    int fetch(uint8_t** record, uint32_t size, uint32_t opcode);
    int writePatrolRead();
    int writeCcSchedule();
    uint8_t* oemInfo_ = nullptr;
};
