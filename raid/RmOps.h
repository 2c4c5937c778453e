// Operations of the RAID manager (RaidManager) and of its configuration data object (RmData).
// RM_OP(return type, name, parameter list, argument list). Includers define RM_OP, expand the
// lists they need and undefine it.

// Both interfaces; the snapshot manager forwards them to its data object unchanged.
// getPdByDeviceId: every drive of the snapshot is an element of the data object's drive
// cache, which finds it by device id through its index.
#define RM_FORWARDED_OPS \
    RM_OP(PhysicalDevice*, getPdByDeviceId, (uint16_t deviceId), (deviceId)) \
    RM_OP(int, getPdCount, (uint16_t * count), (count)) \
    RM_OP(int, countForeignLockedPds, (uint16_t * count), (count)) \
    RM_OP(int, countForeignLockedEkmPds, (uint16_t * count), (count)) \
    RM_OP(int, getVdCount, (uint8_t * count), (count)) \
    RM_OP(int, spinUpDrives, (SpanLists * spans, uint32_t * fwCount, uint32_t * collected), \
          (spans, fwCount, collected)) \
    RM_OP(int, clearConfig, (uint8_t force), (force)) \
    RM_OP(int, saveConfig, (const apstring& path), (path)) \
    RM_OP(int, restoreConfig, (const apstring& path), (path)) \
    RM_OP(int, getEnclosureCount, (uint32_t * count), (count)) \
    RM_OP(int, getEnclosureIdByIndex, (uint32_t index, uint16_t * id), (index, id)) \
    RM_OP(int, getEnclosureType, (uint16_t deviceId, uint8_t * type), (deviceId, type)) \
    RM_OP(int, deleteVd, (VdId * id, uint8_t force, uint8_t flag), (id, force, flag)) \
    RM_OP(int, buildNewConfig, (void* request), (request)) \
    RM_OP(int, buildNewSpanConfig, (void* a, void* b, void* c), (a, b, c)) \
    RM_OP(int, createVdElement, \
          (VirtualDisk * *out, uint8_t raidLevel, uint8_t stripeSize, uint8_t currentCache, uint8_t defaultCache, \
           uint8_t ldParam10), \
          (out, raidLevel, stripeSize, currentCache, defaultCache, ldParam10)) \
    RM_OP(int, clearForeignConfig, (uint8_t index), (index)) \
    RM_OP(int, previewForeignConfig, (PdList * drives), (drives)) \
    RM_OP(int, addVd, (UnConfiguredVd * vd), (vd)) \
    RM_OP(int, addVdOnFreeSpace, (UnCfgdVdOnFreeSpOnPd * vd), (vd)) \
    RM_OP(int, takeSnapshot, (uint32_t mbox0, void* buffer, uint32_t length), (mbox0, buffer, length)) \
    RM_OP(int, getSnapshotInfo, (uint32_t mbox0, uint8_t * *out), (mbox0, out)) \
    RM_OP(int, getViewInfo, (uint8_t target, void* buffer), (target, buffer)) \
    RM_OP(int, getViewList, (uint8_t * *out), (out)) \
    RM_OP(int, queryLdList, (TargetIdList * *out), (out)) \
    RM_OP(int, vdExists, (uint8_t targetId, uint8_t reread), (targetId, reread)) \
    RM_OP(int, sortVds, (ArrayList<VirtualDisk*> * vds), (vds)) \
    RM_OP(int, convertCfg, (ConfigRecord * record, RmCfg * *out), (record, out)) \
    RM_OP(int, getArrayUsers, (PdList * drives, uint8_t targetId), (drives, targetId)) \
    RM_OP(int, getSscdCount, (uint8_t * count), (count)) \
    RM_OP(int, getSscdMode, (uint8_t * mode), (mode)) \
    RM_OP(int, getLdCacheMap, (TargetIdList * *out, uint8_t mbox0), (out, mbox0)) \
    RM_OP(int, setLdCacheMap, (uint8_t targetId, uint8_t enable), (targetId, enable)) \
    RM_OP(int, isLdCached, (uint8_t targetId, uint8_t * cached), (targetId, cached)) \
    RM_OP(int, probeVds, (), ())

// Both interfaces; the snapshot manager answers them itself, from its snapshot where it has one.
#define RM_SNAPSHOT_OPS \
    RM_OP(PhysicalDevice*, getPd, (EnclSlotId * key), (key)) \
    RM_OP(int, getCfg, (RmCfg * *out), (out)) \
    RM_OP(int, getAdapter, (Adapter * *out), (out)) \
    RM_OP(int, getAllPds, (PdList * *out), (out)) \
    RM_OP(int, getUnconfiguredPds, (PdList * *out), (out)) \
    RM_OP(int, getJbodPds, (PdList * *out), (out)) \
    RM_OP(int, scanForeignConfig, (), ()) \
    RM_OP(int, getForeignConfig, (RmCfg * *out, uint8_t index, uint8_t preview), (out, index, preview)) \
    RM_OP(int, importForeignConfig, (uint8_t index), (index)) \
    RM_OP(int, canCreateVdOnFreeSpace, (DiskGroup * group, uint8_t * yes), (group, yes))

// The RAID manager only.
#define RM_MANAGER_OPS \
    RM_OP(int, getEnclosureId, (uint16_t * out), (out)) \
    RM_OP(int, refresh, (), ()) \
    RM_OP(int, getDiskGroups, (ArrayList<DiskGroup*> * *out), (out)) \
    RM_OP(int, getVd, (VdId * id, VirtualDisk * *out), (id, out)) \
    RM_OP(int, getVds, (ArrayList<VirtualDisk*> * *out), (out)) \
    RM_OP(int, getArrays, (ArrayList<Array*> * *out), (out)) \
    RM_OP(int, getSpares, (ArrayList<Spare*> * *out), (out)) \
    RM_OP(int, getCandidatePds, (PdList * *out, uint8_t sataOnly), (out, sataOnly)) \
    RM_OP(int, canReplace, (PhysicalDevice * a, PhysicalDevice * b, uint8_t * yes), (a, b, yes)) \
    RM_OP(int, canCreateArray, (uint8_t * yes, uint8_t * flag), (yes, flag)) \
    RM_OP(int, isPdUsable, (PhysicalDevice * pd, uint8_t * yes), (pd, yes)) \
    RM_OP(int, canPdCoverArray, (PhysicalDevice * pd, Array * array, uint8_t * yes), (pd, array, yes)) \
    RM_OP(int, canSpareCoverArray, (Spare * spare, Array * array, uint8_t * yes), (spare, array, yes)) \
    RM_OP(int, canMix, (PhysicalDevice * a, PhysicalDevice * b), (a, b)) \
    RM_OP(int, canMixWithAll, (PhysicalDevice * pd, PdList * drives), (pd, drives)) \
    RM_OP(int, findArrayForSpans, (SpanLists * spans, DiskGroup * *out), (spans, out)) \
    RM_OP(int, getLastFwStatusByte, (), ())

// The configuration data object only.
#define RM_DATA_OPS \
    RM_OP(int, getVd, (VdIdOzm * id, VirtualDisk * *out), (id, out)) \
    RM_OP(int, resolveVdId, (VdIdOzm * id, uint32_t unused, uint8_t flag), (id, unused, flag)) \
    RM_OP(int, reset, (), ()) \
    RM_OP(int, canCreateArray, (uint8_t * yes), (yes))
