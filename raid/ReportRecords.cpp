/*
 * Copies firmware records into buffers the caller provides, each at least as large as the matching
 * REPORT_ size. Adapter and drive records are taken from the RAID model if it has a fitting data
 * object, and are otherwise read from the controller. Battery and virtual disk records go straight
 * to the controller, and driver records use their own parameter type. The shared helpers zero the
 * buffer on a failed read, so a caller that ignores the status sees zeros, not leftovers.
 */
#include "raid/ReportRecords.h"

#include <cstring>

#include "raid/Adapter.h"
#include "ctrl/Dcmd.h"
#include "raid/AdapterDataOzm.h"
#include "raid/PdDataOzm.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"

namespace {


// Null means the model cannot serve this controller: no manager, no adapter, or adapter data of
// another type. The caller then reads the record directly.
AdapterDataOzm* adapterData(Controller* controller) {
    RaidManager* rm = RaidManager::getInstance(controller);
    Adapter* adapter = nullptr;
    if (!rm || rm->getAdapter(&adapter) != 0 || !adapter) return nullptr;
    return dynamic_cast<AdapterDataOzm*>(adapter->getAdapterData());
}

// A read straight from the controller; a failed one leaves the record all zeros.
int direct(Controller* controller, uint32_t opcode, uint32_t mbox0, uint8_t* out, uint32_t size) {
    int st = sendDcmd(controller, opcode, out, size, mbox0);
    if (st != 0) memset(out, 0, size);
    return st;
}

// A cached record of the adapter model, else a read of its own.
int cachedOrDirect(Controller* controller, uint8_t* out, uint32_t size, uint32_t opcode, int (AdapterDataOzm::*load)(),
                   const uint8_t* (AdapterDataOzm::*record)() const) {
    // Cleared up front because the cached path returns on a failed load without touching the
    // buffer again.
    memset(out, 0, size);
    if (AdapterDataOzm* a = adapterData(controller)) {
        int st = (a->*load)();
        // A failed load is final: the direct read is for controllers without adapter data, not a
        // second attempt.
        if (st != 0) return st;
        // size must not exceed the length of the cached record, as nothing here checks it.
        memcpy(out, (a->*record)(), size);
        return 0;
    }
    return direct(controller, opcode, 0, out, size);
}

}  // namespace

int copyMfgDefaults(Controller* controller, uint8_t* out) {
    return cachedOrDirect(controller, out, REPORT_MFG_DEFAULTS_SIZE, OPC_MFG_DEFAULTS_GET,
                          &AdapterDataOzm::loadMfgDefaults, &AdapterDataOzm::mfgDefaultsRecord);
}

int copySasConnectorList(Controller* controller, uint8_t* out) {
    return cachedOrDirect(controller, out, REPORT_SAS_CONNECTORS_SIZE, OPC_SAS_CONNECTORS_GET,
                          &AdapterDataOzm::loadSasConnectors, &AdapterDataOzm::sasConnectorRecord);
}

int readBbuStatusRecord(Controller* controller, uint8_t* out) {
    // direct() clears the buffer only on failure; clearing it first also leaves zeros in bytes
    // that a shorter reply does not fill.
    memset(out, 0, REPORT_BBU_STATUS_SIZE);
    return direct(controller, OPC_BBU_STATUS, 0, out, REPORT_BBU_STATUS_SIZE);
}

int readBbuDesignRecord(Controller* controller, uint8_t* out) {
    memset(out, 0, REPORT_BBU_DESIGN_SIZE);
    return direct(controller, OPC_BBU_DESIGN, 0, out, REPORT_BBU_DESIGN_SIZE);
}

// Uses the record kept by the drive's data object if the model knows the device id, and asks the
// controller if it does not. As with the adapter records, a failed load is returned without a
// direct read.
int readPdInfoRecord(Controller* controller, uint16_t deviceId, uint8_t* out) {
    memset(out, 0, REPORT_PD_INFO_SIZE);
    RaidManager* rm = RaidManager::getInstance(controller);
    PhysicalDevice* pd = rm ? rm->getPdByDeviceId(deviceId) : nullptr;
    if (PdDataOzm* data = pd ? dynamic_cast<PdDataOzm*>(pd->getData()) : nullptr) {
        int st = data->loadInfo();
        if (st != 0) return st;
        // The size equals the 512 bytes that PdDataOzm::load allocates; the two must change
        // together.
        memcpy(out, data->getInfo(), REPORT_PD_INFO_SIZE);
        return 0;
    }
    return direct(controller, OPC_PD_INFO, deviceId, out, REPORT_PD_INFO_SIZE);
}

int readLdInfoRecord(Controller* controller, uint8_t targetId, uint8_t* out) {
    memset(out, 0, REPORT_LD_INFO_SIZE);
    return direct(controller, OPC_LD_INFO, targetId, out, REPORT_LD_INFO_SIZE);
}

namespace {

// Sends the request with DriverOzmDPParams instead of through sendDcmd(), so the controller is
// used directly and must not be null.
int driverRecord(Controller* controller, uint32_t opcode, uint8_t* out, uint32_t size) {
    memset(out, 0, size);
    DriverOzmDPParams p(opcode, 0, 0, 0, out, size, 0, 0);
    int st = controller->processCommand(&p);
    if (st != 0) memset(out, 0, size);
    return st;
}

}  // namespace

int readDriverPciInfo(Controller* controller, uint8_t* out) {
    return driverRecord(controller, OPC_DRIVER_PCI_INFO, out, REPORT_DRIVER_PCI_SIZE);
}

int readDriverVersionRecord(Controller* controller, uint8_t* out) {
    return driverRecord(controller, OPC_DRIVER_VERSION, out, REPORT_DRIVER_VERSION_SIZE);
}
