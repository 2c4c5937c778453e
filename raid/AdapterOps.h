// Operations of the adapter data interface that the Adapter facade forwards unchanged.
// ADAPTER_OP(name, parameter list, argument list); every operation answers an int status.
// Includers define ADAPTER_OP, include this file and undefine it.

// Controller properties record.
#define ADAPTER_PROPERTY_OPS \
    ADAPTER_OP(getRebuildRate, (uint8_t * out), (out)) \
    ADAPTER_OP(getPropertiesSequence, (uint16_t * out), (out)) \
    ADAPTER_OP(getPredictiveFailPollInterval, (uint16_t * out), (out)) \
    ADAPTER_OP(getInterruptThrottleCount, (uint16_t * out), (out)) \
    ADAPTER_OP(getInterruptThrottleTimeout, (uint16_t * out), (out)) \
    ADAPTER_OP(getPatrolReadRate, (uint8_t * out), (out)) \
    ADAPTER_OP(getBgiRate, (uint8_t * out), (out)) \
    ADAPTER_OP(getCcRate, (uint8_t * out), (out)) \
    ADAPTER_OP(getReconstructionRate, (uint8_t * out), (out)) \
    ADAPTER_OP(getCacheFlushInterval, (uint8_t * out), (out)) \
    ADAPTER_OP(getSpinupDriveCount, (uint8_t * out), (out)) \
    ADAPTER_OP(getSpinupDelay, (uint8_t * out), (out)) \
    ADAPTER_OP(getClusterEnabled, (uint8_t * out), (out)) \
    ADAPTER_OP(getCoercionMode, (uint8_t * out), (out)) \
    ADAPTER_OP(getAlarmStatus, (uint8_t * out), (out)) \
    ADAPTER_OP(getAutoRebuildDisabled, (uint8_t * out), (out)) \
    ADAPTER_OP(getBatteryWarningDisabled, (uint8_t * out), (out)) \
    ADAPTER_OP(getEccBucketSize, (uint8_t * out), (out)) \
    ADAPTER_OP(getEccBucketLeakRate, (uint16_t * out), (out)) \
    ADAPTER_OP(getAbortCcOnError, (uint8_t * out), (out)) \
    ADAPTER_OP(getAutoDetectBackplaneDisabled, (uint8_t * out), (out)) \
    ADAPTER_OP(getCopybackDisabled, (int32_t * out), (out)) \
    ADAPTER_OP(getJbodEnabled, (int32_t * out), (out)) \
    ADAPTER_OP(getPropertyFlag14, (int32_t * out), (out)) \
    ADAPTER_OP(getSmartCopybackEnabled, (int32_t * out), (out)) \
    ADAPTER_OP(getSsdSmartCopybackEnabled, (int32_t * out), (out)) \
    ADAPTER_OP(getSpinDownUnconfiguredEnabled, (int32_t * out), (out)) \
    ADAPTER_OP(getHotSpareSpinDownDisabled, (int32_t * out), (out)) \
    ADAPTER_OP(getSpinDownTime, (uint16_t * out), (out)) \
    ADAPTER_OP(getLoadBalanceMode, (int32_t * out), (out)) \
    ADAPTER_OP(getFdeOnlyEncryption, (int32_t * out), (out)) \
    ADAPTER_OP(getNcqDisabled, (int32_t * out), (out)) \
    ADAPTER_OP(getMaintainPdFailHistory, (uint8_t * out), (out)) \
    ADAPTER_OP(getSsdPatrolReadEnabled, (uint8_t * out), (out)) \
    ADAPTER_OP(getAutoEnhancedImport, (int32_t * out), (out)) \
    ADAPTER_OP(getPrCorrectUnconfiguredAreas, (int32_t * out), (out)) \
    ADAPTER_OP(getRestoreHotSpareOnInsertion, (uint8_t * out), (out)) \
    ADAPTER_OP(getOnlineControllerResetDisabled, (uint8_t * out), (out)) \
    ADAPTER_OP(getBootWithPinnedCache, (uint8_t * out), (out)) \
    ADAPTER_OP(getExposeEnclosureDevices, (uint8_t * out), (out)) \
    ADAPTER_OP(reservedPropertyGet1, (), ()) \
    ADAPTER_OP(reservedPropertyGet2, (), ()) \
    ADAPTER_OP(setRebuildRate, (const uint8_t* v), (v)) \
    ADAPTER_OP(setPropertiesSequence, (const uint16_t* v), (v)) \
    ADAPTER_OP(setPredictiveFailPollInterval, (const uint16_t* v), (v)) \
    ADAPTER_OP(setInterruptThrottleCount, (const uint16_t* v), (v)) \
    ADAPTER_OP(setInterruptThrottleTimeout, (const uint16_t* v), (v)) \
    ADAPTER_OP(setPatrolReadRate, (const uint8_t* v), (v)) \
    ADAPTER_OP(setBgiRate, (const uint8_t* v), (v)) \
    ADAPTER_OP(setCcRate, (const uint8_t* v), (v)) \
    ADAPTER_OP(setReconstructionRate, (const uint8_t* v), (v)) \
    ADAPTER_OP(setCacheFlushInterval, (const uint8_t* v), (v)) \
    ADAPTER_OP(setSpinupDriveCount, (const uint8_t* v), (v)) \
    ADAPTER_OP(setSpinupDelay, (const uint8_t* v), (v)) \
    ADAPTER_OP(setClusterEnabled, (uint8_t v), (v)) \
    ADAPTER_OP(setCoercionMode, (const uint8_t* v), (v)) \
    ADAPTER_OP(setAlarm, (uint8_t mode), (mode)) \
    ADAPTER_OP(setAutoRebuildDisabled, (const uint8_t* v), (v)) \
    ADAPTER_OP(setBatteryWarningDisabled, (uint8_t v), (v)) \
    ADAPTER_OP(setEccBucketSize, (uint8_t v), (v)) \
    ADAPTER_OP(setEccBucketLeakRate, (uint16_t v), (v)) \
    ADAPTER_OP(setAbortCcOnError, (uint8_t v), (v)) \
    ADAPTER_OP(setAutoDetectBackplaneDisabled, (const uint8_t* v), (v)) \
    ADAPTER_OP(setCopybackDisabled, (const int32_t* v), (v)) \
    ADAPTER_OP(setJbodEnabled, (const int32_t* v), (v)) \
    ADAPTER_OP(setPropertyFlag14, (const int32_t* v), (v)) \
    ADAPTER_OP(setSmartCopybackEnabled, (const int32_t* v), (v)) \
    ADAPTER_OP(setSsdSmartCopybackEnabled, (const int32_t* v), (v)) \
    ADAPTER_OP(setSpinDownUnconfiguredEnabled, (uint32_t v), (v)) \
    ADAPTER_OP(setHotSpareSpinDownDisabled, (uint32_t v), (v)) \
    ADAPTER_OP(setSpinDownTime, (uint16_t v), (v)) \
    ADAPTER_OP(setLoadBalanceMode, (const int32_t* v), (v)) \
    ADAPTER_OP(setFdeOnlyEncryption, (const int32_t* v), (v)) \
    ADAPTER_OP(setNcqDisabled, (uint32_t v), (v)) \
    ADAPTER_OP(setMaintainPdFailHistory, (const uint8_t* v), (v)) \
    ADAPTER_OP(setSsdPatrolReadEnabled, (uint8_t v), (v)) \
    ADAPTER_OP(setAutoEnhancedImport, (uint32_t v), (v)) \
    ADAPTER_OP(setPrCorrectUnconfiguredAreas, (const int32_t* v), (v)) \
    ADAPTER_OP(reservedPropertySet1, (), ()) \
    ADAPTER_OP(reservedPropertySet2, (), ()) \
    ADAPTER_OP(loadProperties, (), ()) \
    ADAPTER_OP(commitProperties, (), ()) \
    ADAPTER_OP(setRestoreHotSpareOnInsertion, (uint8_t v), (v)) \
    ADAPTER_OP(setOnlineControllerResetDisabled, (uint8_t v), (v)) \
    ADAPTER_OP(setBootWithPinnedCache, (uint8_t v), (v)) \
    ADAPTER_OP(setExposeEnclosureDevices, (const uint8_t* v), (v)) \
    ADAPTER_OP(reservedPropertyGet3, (), ()) \
    ADAPTER_OP(reservedPropertySet3, (), ()) \
    ADAPTER_OP(reservedPropertyGet4, (), ()) \
    ADAPTER_OP(reservedPropertySet4, (), ()) \
    ADAPTER_OP(getDefaultSnapshotSpace, (uint8_t * out), (out)) \
    ADAPTER_OP(getDefaultViewSpace, (uint8_t * out), (out)) \
    ADAPTER_OP(getAutoSnapshotSpace, (uint8_t * out), (out)) \
    ADAPTER_OP(setDefaultSnapshotSpace, (uint8_t v), (v)) \
    ADAPTER_OP(setDefaultViewSpace, (uint8_t v), (v)) \
    ADAPTER_OP(setAutoSnapshotSpace, (uint8_t v), (v)) \
    ADAPTER_OP(getPreventPiImport, (uint8_t * out), (out)) \
    ADAPTER_OP(setPreventPiImport, (const uint8_t* v), (v)) \
    ADAPTER_OP(getPiEnabled, (uint8_t * out), (out)) \
    ADAPTER_OP(setPiEnabled, (const uint8_t* v), (v)) \
    ADAPTER_OP(getEmergencyGhspEnabled, (uint8_t * out), (out)) \
    ADAPTER_OP(getEmergencyUgSpareEnabled, (uint8_t * out), (out)) \
    ADAPTER_OP(getEmergencySmarterSpareEnabled, (uint8_t * out), (out)) \
    ADAPTER_OP(setEmergencyGhspEnabled, (const uint8_t* v), (v)) \
    ADAPTER_OP(setEmergencyUgSpareEnabled, (const uint8_t* v), (v)) \
    ADAPTER_OP(setEmergencySmarterSpareEnabled, (const uint8_t* v), (v)) \
    ADAPTER_OP(getUseDiskActivityForLocate, (uint8_t * out), (out)) \
    ADAPTER_OP(setUseDiskActivityForLocate, (uint8_t v), (v)) \
    ADAPTER_OP(getDefaultLdPowerSavingPolicy, (uint8_t * out), (out)) \
    ADAPTER_OP(getPowerSavingDisabledInterval, (uint8_t * out), (out)) \
    ADAPTER_OP(getPowerSavingDisabledTime, (uint16_t * out), (out)) \
    ADAPTER_OP(getSpinUpEncDriveCount, (uint8_t * out), (out)) \
    ADAPTER_OP(getSpinUpEncDelay, (uint8_t * out), (out)) \
    ADAPTER_OP(setDefaultLdPowerSavingPolicy, (uint8_t v), (v)) \
    ADAPTER_OP(setPowerSavingDisabledInterval, (uint8_t v), (v)) \
    ADAPTER_OP(setPowerSavingDisabledTime, (uint16_t v), (v)) \
    ADAPTER_OP(setSpinUpEncDriveCount, (uint8_t v), (v)) \
    ADAPTER_OP(setSpinUpEncDelay, (uint8_t v), (v)) \
    ADAPTER_OP(setPerfMode, (uint8_t mode), (mode)) \
    ADAPTER_OP(setPerfTunedMode, (uint8_t index, uint8_t first, uint8_t second), (index, first, second)) \
    ADAPTER_OP(getForceSgpio, (uint8_t * out), (out)) \
    ADAPTER_OP(setForceSgpio, (const uint8_t* v), (v))

// Controller information, manufacturing defaults and capability queries.
#define ADAPTER_INFO_OPS \
    ADAPTER_OP(getEccBucketCount, (uint16_t * out), (out)) \
    ADAPTER_OP(getInfoValue1926, (uint16_t * out), (out)) \
    ADAPTER_OP(isRevertibleHotSpareSupported, (uint16_t * out), (out)) \
    ADAPTER_OP(getDefaultPowerSavingOptions, (uint8_t * out), (out)) \
    ADAPTER_OP(getFirmwareVersion, (string & out), (out)) \
    ADAPTER_OP(getBiosVersion, (string & out), (out)) \
    ADAPTER_OP(getProductName, (string & out), (out)) \
    ADAPTER_OP(getPackageVersion, (string & out), (out)) \
    ADAPTER_OP(getBootBlockVersion, (string & out), (out)) \
    ADAPTER_OP(getAllowSsdHddMixInVd, (uint8_t * out), (out)) \
    ADAPTER_OP(getAllowSsdSasSataMixInVd, (uint8_t * out), (out)) \
    ADAPTER_OP(isMoreThan8PhysSupported, (uint8_t * out), (out)) \
    ADAPTER_OP(getAllowHddSasSataMixInVd, (uint8_t * out), (out)) \
    ADAPTER_OP(isSrl3Supported, (uint8_t * out), (out)) \
    ADAPTER_OP(isPrl11Supported, (uint8_t * out), (out)) \
    ADAPTER_OP(isSpannedArraySlicingSupported, (uint8_t * out), (out)) \
    ADAPTER_OP(isDiskCachePolicySupported, (uint8_t * out), (out)) \
    ADAPTER_OP(getDefaultWritePolicy, (uint8_t * out), (out)) \
    ADAPTER_OP(getDefaultReadPolicy, (uint8_t * out), (out)) \
    ADAPTER_OP(getDefaultIoPolicy, (uint8_t * out), (out)) \
    ADAPTER_OP(getDefaultCachedBadBbu, (uint8_t * out), (out)) \
    ADAPTER_OP(getDefaultStripSize, (uint8_t * out), (out)) \
    ADAPTER_OP(getUncertifiedHddPolicy, (uint8_t * out), (out)) \
    ADAPTER_OP(getMinStripSize, (uint8_t * out), (out)) \
    ADAPTER_OP(getMaxStripSize, (uint8_t * out), (out)) \
    ADAPTER_OP(getDefaultDiskCachePolicy, (uint8_t * out), (out)) \
    ADAPTER_OP(getSupportedRaidLevels, (ArrayList<uint8_t> * *out), (out)) \
    ADAPTER_OP(getMinPdsForRaidLevel, (uint8_t * out, uint8_t level), (out, level)) \
    ADAPTER_OP(getMaxPdsForRaidLevel, (uint8_t * out, uint8_t level), (out, level)) \
    ADAPTER_OP(getMinSpansForRaidLevel, (uint8_t * out, uint8_t level), (out, level)) \
    ADAPTER_OP(getMaxSpansForRaidLevel, (uint8_t * out, uint8_t level), (out, level)) \
    ADAPTER_OP(getSupportedStripSizes, (ArrayList<uint8_t> * *out), (out)) \
    ADAPTER_OP(getSupportedIoPolicies, (ArrayList<uint8_t> * *out), (out)) \
    ADAPTER_OP(getSupportedReadPolicies, (ArrayList<uint8_t> * *out), (out)) \
    ADAPTER_OP(getSupportedWritePolicies, (ArrayList<uint8_t> * *out), (out)) \
    ADAPTER_OP(getMaxLdCount, (uint8_t * out), (out)) \
    ADAPTER_OP(getOemId, (uint32_t * out), (out)) \
    ADAPTER_OP(isMultipathPortInfoSupported, (uint8_t * out), (out)) \
    ADAPTER_OP(isAllowedOpsQuerySupported, (uint8_t * out), (out)) \
    ADAPTER_OP(isConfigOp1Allowed, (uint8_t * out), (out)) \
    ADAPTER_OP(isConfigOp0Allowed, (uint8_t * out), (out)) \
    ADAPTER_OP(isAlarmPresent, (uint8_t * out), (out)) \
    ADAPTER_OP(isMemoryPresent, (uint8_t * out), (out)) \
    ADAPTER_OP(isForeignImportAllSupported, (uint8_t * out), (out)) \
    ADAPTER_OP(isSasConnectorInfoSupported, (uint8_t * out), (out)) \
    ADAPTER_OP(isPartnerDeviceIdSupported, (uint8_t * out), (out)) \
    ADAPTER_OP(checkForwardCompatibility, (uint8_t * updateNeeded, uint16_t * fwLevel, uint16_t * toolLevel), \
               (updateNeeded, fwLevel, toolLevel)) \
    ADAPTER_OP(checkBackwardCompatibility, (uint8_t * updateNeeded, uint16_t * fwLevel, uint16_t * toolLevel), \
               (updateNeeded, fwLevel, toolLevel)) \
    ADAPTER_OP(getMaxLdsPerArray, (uint8_t * out), (out)) \
    ADAPTER_OP(getMaxLdsPerArrayAlt, (uint8_t * out), (out)) \
    ADAPTER_OP(isEncryptionSupported, (uint8_t * out), (out)) \
    ADAPTER_OP(isExpansionWithoutPdsSupported, (uint8_t * out), (out)) \
    ADAPTER_OP(isSpinDownSupported, (uint8_t * out), (out)) \
    ADAPTER_OP(isSpinUpBeforeConfigSupported, (uint8_t * out), (out)) \
    ADAPTER_OP(isBadBlockTableSupported, (uint8_t * out), (out)) \
    ADAPTER_OP(isTreatSingleSpanR1eAsR10, (uint8_t * out), (out)) \
    ADAPTER_OP(isSnapshotSupported, (uint8_t * out), (out)) \
    ADAPTER_OP(isLumidexSupported, (uint8_t * out), (out)) \
    ADAPTER_OP(isExternalKeyMgmtSupported, (uint8_t * out), (out)) \
    ADAPTER_OP(getLockKeyBinding, (uint8_t * out), (out)) \
    ADAPTER_OP(isPiSupported, (uint8_t * out), (out)) \
    ADAPTER_OP(isBreakMirrorSupported, (uint8_t * out), (out)) \
    ADAPTER_OP(isPdTemperatureSupported, (uint8_t * out), (out)) \
    ADAPTER_OP(isMaxPowerSavingWithoutCaching, (uint8_t * out), (out)) \
    ADAPTER_OP(isPowerSavingSupported, (uint8_t * out), (out)) \
    ADAPTER_OP(isJoinMirrorAllowed, (uint8_t * out), (out)) \
    ADAPTER_OP(getControllerTemperature, (uint8_t * present, uint8_t * degrees), (present, degrees)) \
    ADAPTER_OP(getRocTemperature, (uint8_t * present, uint8_t * degrees), (present, degrees)) \
    ADAPTER_OP(getBlockSSDWriteCacheChange, (uint8_t * out), (out)) \
    ADAPTER_OP(isSuspendResumeSupported, (uint8_t * out), (out)) \
    ADAPTER_OP(isEmergencySpareInfoSupported, (uint8_t * out), (out)) \
    ADAPTER_OP(getPerfMode, (uint8_t * out), (out)) \
    ADAPTER_OP(getPerfTunedMode, (uint8_t index, uint8_t * first, uint8_t * second), (index, first, second)) \
    ADAPTER_OP(getMaxSSCDCount, (uint16_t * out), (out)) \
    ADAPTER_OP(getSSCDCount, (uint16_t * out), (out)) \
    ADAPTER_OP(isSSCDRaidSupported, (uint8_t * out), (out)) \
    ADAPTER_OP(isSSCDRaid5Supported, (uint8_t * out), (out)) \
    ADAPTER_OP(getRaidCapabilityBit15, (uint8_t * out), (out)) \
    ADAPTER_OP(isSSCDManualAssociationSupported, (uint8_t * out), (out)) \
    ADAPTER_OP(getInfoValue1996, (uint16_t * out), (out))

// Controller-wide commands without a cached record: event log, event capture, factory
// defaults, cache flush, shutdown, diagnostics, drive performance monitoring, preserved
// cache and SSD-cache associations.
struct EventLogInfo;
// AdapterData turns each entry into a pure virtual method and AdapterDataOzm into an override, so
// a new entry also needs a definition in AdapterDataOzm or the program will not link. The argument
// list must repeat the parameter names in the same order, since a forwarding expansion passes it
// on as written. Each line but the last must end in a backslash, and a line comment cannot stand
// inside the list: lines are joined before comments are removed, so it would swallow the entries
// after it.
#define ADAPTER_EVENT_OPS \
    ADAPTER_OP(clearEventLog, (), ()) \
    ADAPTER_OP(getEventLogInfo, (EventLogInfo * *out), (out)) \
    ADAPTER_OP(getEventCount, (uint32_t * count, uint32_t start, uint32_t filter), (count, start, filter)) \
    ADAPTER_OP(getEvents, (uint32_t start, void* buffer, uint32_t length, uint32_t filter), \
               (start, buffer, length, filter)) \
    ADAPTER_OP(startEventCapture, (uint32_t value), (value)) \
    ADAPTER_OP(stopEventCapture, (), ()) \
    ADAPTER_OP(disableEventCapture, (), ()) \
    ADAPTER_OP(setEventCaptureMode, (uint8_t mode), (mode)) \
    ADAPTER_OP(setEventCaptureFilter, (uint32_t code, uint8_t kind), (code, kind)) \
    ADAPTER_OP(clearEventCaptureFilter, (uint32_t code, uint8_t kind), (code, kind)) \
    ADAPTER_OP(readEventCaptureBuffer, (void* buffer, uint8_t block, uint32_t* length), (buffer, block, length)) \
    ADAPTER_OP(getEventCaptureSettings, (void* buffer), (buffer)) \
    ADAPTER_OP(resetToFactoryDefaults, (), ()) \
    ADAPTER_OP(flushCache, (), ()) \
    ADAPTER_OP(shutDown, (uint8_t mode), (mode)) \
    ADAPTER_OP(runDiagnostic, (uint32_t seconds), (seconds)) \
    ADAPTER_OP(diagnosticControl, (), ()) \
    ADAPTER_OP(getDpmConfig, (uint8_t * enabled, uint8_t * record), (enabled, record)) \
    ADAPTER_OP(controlDpm, (uint8_t action, uint32_t mask), (action, mask)) \
    ADAPTER_OP(getPreservedCacheList, (void* buffer), (buffer)) \
    ADAPTER_OP(discardPreservedCache, (uint8_t targetId), (targetId)) \
    ADAPTER_OP(getSSCDAssociations, (uint8_t * *out, uint8_t targetId), (out, targetId)) \
    ADAPTER_OP(setSSCDAssociations, (const uint8_t* block), (block))

// Connector modes, SAS connectors, PHYs and configuration pages.
#define ADAPTER_CONNECTOR_OPS \
    ADAPTER_OP(loadConnectorModes, (), ()) \
    ADAPTER_OP(getConnectorCount, (uint8_t * out), (out)) \
    ADAPTER_OP(getConnectorMode, (uint8_t * out, uint8_t connector), (out, connector)) \
    ADAPTER_OP(setConnectorMode, (uint8_t mode, uint8_t connector), (mode, connector)) \
    ADAPTER_OP(commitConnectorModes, (), ()) \
    ADAPTER_OP(getSasConnectorCount, (uint8_t * out), (out)) \
    ADAPTER_OP(getSasConnectorKind, (uint8_t connector, uint8_t * out), (connector, out)) \
    ADAPTER_OP(getSasConnectorName, (uint8_t connector, string * *out), (connector, out)) \
    ADAPTER_OP(getPhyCount, (uint32_t * out), (out)) \
    ADAPTER_OP(isPhyDisabled, (uint32_t phy, uint8_t * out), (phy, out)) \
    ADAPTER_OP(getPhyEntry, (uint8_t * out, uint8_t index), (out, index)) \
    ADAPTER_OP(getPhyErrorCounters, (uint32_t phy, void* out), (phy, out)) \
    ADAPTER_OP(getPhyErrorCountersExt, (uint32_t phy, void* out), (phy, out)) \
    ADAPTER_OP(readConfigPage, (uint8_t pageType, uint8_t pageNumber, uint32_t address, void* out, uint16_t length), \
               (pageType, pageNumber, address, out, length)) \
    ADAPTER_OP(readExtConfigPage, \
               (uint8_t extPageType, uint8_t pageNumber, uint32_t address, void* out, uint16_t length), \
               (extPageType, pageNumber, address, out, length)) \
    ADAPTER_OP(writeConfigPage, \
               (uint8_t pageType, uint8_t pageNumber, uint32_t address, const void* page, uint16_t length), \
               (pageType, pageNumber, address, page, length))

// BIOS settings and boot device record (cached, written back by commitBiosData).
class VirtualDisk;
// Declaring the two drive classes is enough here, because the entries below pass them only by
// pointer; an includer needs their full definitions only where it uses the objects.
class PhysicalDevice;
// isBiosEnabled and isStopOnError have no output parameter, so their int result has to carry the
// answer as well as any failure, unlike getters that return a plain status. The list sets and
// unsets the boot devices but does not read them: getBootVirtualDisk and getBootPhysicalDevice are
// declared by hand in AdapterData and AdapterDataOzm, and a class that expands only this list does
// not get them.
#define ADAPTER_BIOS_OPS \
    ADAPTER_OP(loadBiosData, (), ()) \
    ADAPTER_OP(commitBiosData, (), ()) \
    ADAPTER_OP(isBiosEnabled, (), ()) \
    ADAPTER_OP(setBiosEnabled, (uint8_t v), (v)) \
    ADAPTER_OP(isStopOnError, (), ()) \
    ADAPTER_OP(setStopOnError, (uint8_t v), (v)) \
    ADAPTER_OP(setBootVirtualDisk, (VirtualDisk * vd), (vd)) \
    ADAPTER_OP(setBootPhysicalDevice, (PhysicalDevice * pd), (pd)) \
    ADAPTER_OP(unsetBootVirtualDisk, (VirtualDisk * vd), (vd)) \
    ADAPTER_OP(unsetBootPhysicalDevice, (PhysicalDevice * pd), (pd))

// Patrol read and scheduled consistency check: settings records written through at
// once, status records read fresh on each query.
struct tm;
// The getters come in two styles. Those with an `out` parameter return a status, while
// getPatrolReadMode, getPatrolReadState, getPatrolReadPdsCompleted and isScheduledCcSupported take
// no arguments and have only the int result for both answer and failure. getCcExcludedVds receives
// a pointer to an existing list, where getSupportedRaidLevels and its like take a pointer to a
// list pointer. The forward declaration of struct tm serves the pointer parameters; code that
// fills or reads one needs the C time header.
#define ADAPTER_SCHEDULE_OPS \
    ADAPTER_OP(startPatrolRead, (), ()) \
    ADAPTER_OP(stopPatrolRead, (), ()) \
    ADAPTER_OP(suspendPatrolRead, (), ()) \
    ADAPTER_OP(resumePatrolRead, (), ()) \
    ADAPTER_OP(setPatrolReadMode, (uint8_t mode), (mode)) \
    ADAPTER_OP(setPatrolReadMaxConcurrentPds, (uint8_t count), (count)) \
    ADAPTER_OP(setPatrolReadDelay, (uint32_t seconds), (seconds)) \
    ADAPTER_OP(setPatrolReadOnSsd, (uint8_t v), (v)) \
    ADAPTER_OP(setPatrolReadStartTime, (const struct tm* time), (time)) \
    ADAPTER_OP(getPatrolReadMode, (), ()) \
    ADAPTER_OP(getPatrolReadDelay, (uint32_t * out), (out)) \
    ADAPTER_OP(getPatrolReadOnSsd, (uint8_t * out), (out)) \
    ADAPTER_OP(getPatrolReadState, (), ()) \
    ADAPTER_OP(getPatrolReadIterations, (uint32_t * out), (out)) \
    ADAPTER_OP(getPatrolReadPdsCompleted, (), ()) \
    ADAPTER_OP(isScheduledCcSupported, (), ()) \
    ADAPTER_OP(setCcSchedule, \
               (uint8_t mode, ArrayList<unsigned short> * excluded, const struct tm* start, uint32_t delay), \
               (mode, excluded, start, delay)) \
    ADAPTER_OP(setCcStartTime, (const struct tm* time), (time)) \
    ADAPTER_OP(setCcDelay, (uint32_t seconds), (seconds)) \
    ADAPTER_OP(getCcMode, (uint8_t * out), (out)) \
    ADAPTER_OP(getCcDelay, (uint32_t * out), (out)) \
    ADAPTER_OP(getCcStartTime, (struct tm * out), (out)) \
    ADAPTER_OP(getCcState, (uint8_t * out), (out)) \
    ADAPTER_OP(getCcIterations, (uint32_t * out), (out)) \
    ADAPTER_OP(getCcVdsCompleted, (uint8_t * out), (out)) \
    ADAPTER_OP(getCcExcludedVds, (ArrayList<unsigned short> * out), (out))

// Drive-security key: create, change, verify, destroy, key ids and key status bits.
// Key texts go only into the firmware block of the request, which is zeroed after use.
#define ADAPTER_SECURITY_OPS \
    ADAPTER_OP(createSecurityKey, (const string& key, const string& passphrase, const string& keyId, uint8_t mode), \
               (key, passphrase, keyId, mode)) \
    ADAPTER_OP(setExternalKeyMgmt, (uint8_t mode), (mode)) \
    ADAPTER_OP(confirmSecurityKeyChange, (const string& key), (key)) \
    ADAPTER_OP(confirmSecurityKeyChangeNoKey, (), ()) \
    ADAPTER_OP(setEscrowKey, (const string& key), (key)) \
    ADAPTER_OP(verifySecurityKey, (const string& key, uint8_t mode), (key, mode)) \
    ADAPTER_OP(destroySecurityKey, (), ()) \
    ADAPTER_OP(getSecurityKeyId, (string & out), (out)) \
    ADAPTER_OP(getControllerKeyId, (string & out), (out)) \
    ADAPTER_OP(setSecurityKeyId, (const string& keyId), (keyId)) \
    ADAPTER_OP(isSecurityKeyAssigned, (uint8_t * out), (out)) \
    ADAPTER_OP(isSecurityKeyFailed, (uint8_t * out), (out)) \
    ADAPTER_OP(getSecurityStatusBit9, (uint8_t * out), (out)) \
    ADAPTER_OP(isSecurityKeyAbsentOrFailed, (uint8_t * out), (out)) \
    ADAPTER_OP(isRebootRequired, (uint8_t * out), (out)) \
    ADAPTER_OP(getKeyMgmtAgentFlags, (uint8_t * out), (out))
