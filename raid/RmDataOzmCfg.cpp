// The configuration record as a model, and foreign configurations.
//
// Drive elements have one owner each: those of the controller's own
// configuration come from the element cache of the configuration data; a
// foreign model gets drive elements of its own, which it deletes, so that the
// foreign states it gives them never reach the local model.
#include <cstdio>
#include <cstring>
#include <new>

#include "raid/Array.h"
#include "raid/ConfigRecord.h"
#include "ctrl/Controller.h"
#include "util/CtMessage.h"
#include "ctrl/Dcmd.h"
#include "ctrl/DpParams.h"
#include "raid/OzmData.h"
#include "raid/PdDataOzm.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidElement.h"
#include "raid/RmCfg.h"
#include "raid/RmDataOzm.h"
#include "raid/Spare.h"
#include "ctrl/System.h"
#include "raid/VdDataOzm.h"
#include "raid/VdIdOzm.h"
#include "raid/VirtualDisk.h"

namespace {


// A foreign configuration: it owns its record image (through RmCfg) and its drive elements.
class ForeignRmCfg : public RmCfg {
public:
    ForeignRmCfg() : drives_(nullptr) {}
    // The model's elements go first, while the drives they unlink from still live.
    ~ForeignRmCfg() override {
        // Each list is set to null once deleted, so the base class destructor, which runs after
        // this body, does not meet freed pointers.
        deleteAll(getArrays());
        setArrays(nullptr);
        deleteAll(getDiskGroups());
        setDiskGroups(nullptr);
        deleteAll(getVds());
        setVds(nullptr);
        deleteAll(getSpares());
        setSpares(nullptr);
        deleteAll(drives_);
    }
    // Returns the model's one element for a device id, making it on first request. A drive named
    // by both an array and a spare record, or by several rows, thus shares one element, and so do
    // the empty rows with id 0xFFFF. The model keeps ownership.
    PhysicalDevice* drive(RmDataOzm* rm, uint16_t deviceId) {
        if (drives_) {
            for (uint8_t i = 0; i < drives_->count(); ++i) {
                PdDataOzm* d = dynamic_cast<PdDataOzm*>(drives_->get(i)->pd());
                if (d && d->getPdId() && d->getPdId()->getDeviceId() == deviceId) return drives_->get(i);
            }
        }
        PhysicalDevice* pd = rm->makePdElement(255, 255, deviceId, 0xFFFF);
        if (!pd) return nullptr;
        if (!drives_) drives_ = new ArrayList<PhysicalDevice*>(4);
        drives_->add(pd);
        return pd;
    }
private:
    ArrayList<PhysicalDevice*>* drives_;
};

// Lists of the model hold at most 252 elements (as the drive lists do).
constexpr unsigned kMaxModelElements = 252;

// Refuses a record with more arrays, virtual drives or spares than the model's
// lists hold, saying why; 0 when it fits.
int checkElementCounts(RmDataOzm* rm, const ConfigRecord* rec) {
    // The model's lists are counted and walked with uint8_t, so the 16-bit counts of a record have
    // to be checked before any list is built. A record with 252 arrays passes, one with 253 is
    // refused with a message.
    const struct {
        unsigned count;
        const char* what;
    } lists[] = {{rec->arrayCount, "arrays"}, {rec->ldCount, "virtual drives"}, {rec->spareCount, "spares"}};
    for (const auto& l : lists) {
        if (l.count <= kMaxModelElements) continue;
        Controller* c = rm->getController();
        ControllerId* id = c ? c->getControllerId() : nullptr;
        char text[128];
        snprintf(text, sizeof text, "%u %s found; at most %u %s per adapter can be managed.", l.count, l.what,
                 kMaxModelElements, l.what);
        printMessage(kMsgAdapterText, id ? (int)id->getAdapterNumber() : 0, text);
        return -1;
    }
    return 0;
}

// Conversion of one record image into a new model.
int buildCfg(RmDataOzm* rm, ConfigRecord* rec, uint32_t size, uint8_t foreign, RmCfg** out) {
    // Turns the virtual drives into elements first, adding arrays and disk groups as their spans
    // name them, then attaches the spares. An array that no virtual drive uses does not enter the
    // model. The fit test comes before anything else because the record accessors below go by the
    // counts stored in the record itself.
    if (!rec || !cfgRecordFits(rec, size)) return -1;
    if (checkElementCounts(rm, rec) != 0) return -1;
    ForeignRmCfg* foreignCfg = foreign ? new (std::nothrow) ForeignRmCfg : nullptr;
    // foreignCfg and cfg point to the same object in the foreign case. The typed pointer is kept
    // because drive() exists only in ForeignRmCfg.
    RmCfg* cfg = foreign ? foreignCfg : new (std::nothrow) RmCfg;
    if (!cfg) return -1;
    // The one place that decides who owns a drive element: the foreign model itself, or the
    // element cache behind getPdByDeviceId.
    auto driveFor = [&](uint16_t id) -> PhysicalDevice* {
        return foreign ? foreignCfg->drive(rm, id) : rm->getPdByDeviceId(id);
    };
    ArrayList<DiskGroup*>* dgs = new ArrayList<DiskGroup*>(4);
    // The casts lose nothing, as checkElementCounts has limited both counts to 252. An empty
    // record still gets lists with a starting size of 4.
    ArrayList<Array*>* arrays = new ArrayList<Array*>(rec->arrayCount ? static_cast<uint8_t>(rec->arrayCount) : 4);
    ArrayList<VirtualDisk*>* vds = new ArrayList<VirtualDisk*>(rec->ldCount ? static_cast<uint8_t>(rec->ldCount) : 4);
    ArrayList<Spare*>* spares = new ArrayList<Spare*>(4);
    // The lists belong to the model from here on, so a failure frees what was built.
    cfg->setArrays(arrays);
    cfg->setDiskGroups(dgs);
    cfg->setVds(vds);
    cfg->setSpares(spares);
    uint8_t dgCounter = 0;

    for (uint16_t i = 0; i < rec->ldCount; ++i) {
        LdRecord* ld = cfgLd(rec, i);
        // The virtual drive's number is its position in the record, which is separate from its
        // target id.
        VdIdOzm* vid = new VdIdOzm(static_cast<uint8_t>(i), ld->properties.targetId, ld->properties.sequence);
        VirtualDisk* vd = nullptr;
        if (rm->makeVdElement(vid, ld, &vd) != 0 || !vd) {
            delete cfg;
            return -1;
        }
        if (vds->add(vd) != 0) {
            // The virtual drive is in no list of the model yet, so deleting the model alone would
            // leak it. The same holds for the array, group and spare in the failure paths below.
            delete vd;
            delete cfg;
            return -1;
        }
        // Stays null until a span brings in an array the model does not have yet. If virtual
        // drives 0 and 1 both lie on one array, drive 0 creates the group and drive 1 finds the
        // array present, so no second group appears.
        DiskGroup* group = nullptr;
        uint8_t depth = ld->parameters.spanDepth > 8 ? 8 : ld->parameters.spanDepth;
        for (uint8_t j = 0; j < depth; ++j) {
            SpanRecord* spanRec = &ld->spans[j];
            Array* array = rm->findArray(arrays, spanRec->arrayRef);
            if (!array) {
                // An array reference without a matching record leaves arec null; the array is
                // still created, but without drives.
                ArrayRecord* arec = nullptr;
                for (uint16_t k = 0; k < rec->arrayCount; ++k) {
                    if (cfgArray(rec, k)->arrayRef == spanRec->arrayRef) {
                        arec = cfgArray(rec, k);
                        break;
                    }
                }
                if (rm->makeArrayElement(new ArrayIdOzm(spanRec->arrayRef), arec, &array) != 0 || !array) {
                    delete cfg;
                    return -1;
                }
                if (arrays->add(array) != 0) {
                    delete array;
                    delete cfg;
                    return -1;
                }
                if (arec) {
                    uint8_t n = arec->driveCount > 32 ? 32 : arec->driveCount;
                    for (uint8_t k = 0; k < n; ++k) {
                        ArrayDriveEntry& e = arec->drives[k];
                        // Every row is a member, an empty one (device id 0xFFFF) too: its
                        // element's reads fail, so it shows as missing.
                        PhysicalDevice* pd = driveFor(e.deviceId);
                        if (!pd) break;
                        // The row holds the state the drive has within the foreign configuration,
                        // and a sequence of 0 marks its data as outdated. Local elements are
                        // shared through the cache and are left alone.
                        if (foreign) {
                            pd->setStateOverride(e.fwState);
                            if (e.sequence == 0) pd->markDataOutdated();
                        }
                        array->addPd(pd);
                        pd->setArray(array);
                    }
                }
                if (!group) {
                    if (rm->makeDiskGroupElement(new DiskGroupId(dgCounter), &group) != 0 || !group) {
                        delete cfg;
                        return -1;
                    }
                    ++dgCounter;
                    if (dgs->add(group) != 0) {
                        delete group;
                        delete cfg;
                        return -1;
                    }
                }
                group->addArray(array);
                array->setParent(group);
            }
            // Done for new and known arrays alike, so an array shared by several virtual drives
            // lists each of them.
            array->addVd(vd);
            Span* span = nullptr;
            if (rm->makeSpanElement(spanRec, &span) != 0 || !span) {
                // The virtual drive and its array are already in the model's lists, so deleting
                // the model is enough here.
                delete cfg;
                return -1;
            }
            span->setArray(array);
            vd->addSpan(span);
        }
    }

    for (uint16_t k = 0; k < rec->spareCount; ++k) {
        SpareRecord* srec = cfgSpare(rec, k);
        Spare* spare = nullptr;
        if (rm->makeSpareElement(srec, &spare) != 0 || !spare) {
            delete cfg;
            return -1;
        }
        PhysicalDevice* pd = driveFor(srec->deviceId);
        if (!pd) {
            delete spare;
            delete cfg;
            return -1;
        }
        pd->setSpare(spare);
        spare->setPd(pd);
        // Bit 0 ties the spare to particular arrays, and then those arrays hold it. Other spares
        // go into the model's own list.
        if (srec->flags & 1) {
            uint8_t n = srec->arrayCount > 16 ? 16 : srec->arrayCount;
            for (uint8_t a = 0; a < n; ++a) {
                // A link to an array the model does not hold is skipped.
                Array* array = rm->findArray(arrays, srec->arrayRefs[a]);
                if (!array) continue;
                array->addSpare(spare);
                spare->addArray(array);
            }
            // A nonzero result is taken to mean that no array was linked above.
            ArrayList<Array*>* served = nullptr;
            if (spare->getArrays(&served) != 0) {
                // Serves no array of the model: nothing holds it.
                pd->setSpare(nullptr);
                delete spare;
            }
        } else if (spares->add(spare) != 0) {
            // The drive element can outlive this model in the element cache, so its link has to go
            // before the spare is deleted, or it would point to freed memory.
            pd->setSpare(nullptr);
            delete spare;
            delete cfg;
            return -1;
        }
    }

    // Runs last, when the virtual drives have their spans and the arrays their drives. Those with
    // a foreign drive are told to keep their information if a later load fails.
    for (uint8_t i = 0; i < vds->count(); ++i) {
        uint8_t hasForeign = 0;
        int st = vds->get(i)->hasForeignPd(&hasForeign);
        if (st != 0) {
            delete cfg;
            return st;
        }
        if (hasForeign == 1) vds->get(i)->keepInfoOnLoadFailure();
    }
    *out = cfg;
    return 0;
}

// Fills the element cache with the firmware's drive list when it holds none; -1 when it
// cannot be had or is empty.
int ensureDriveCache(RmDataOzm* rm, PdList*& cache) {
    // The cache is passed by reference, so the caller's pdCache_ itself gets filled. A list that
    // already exists is used as it stands and not read again.
    if (!cache) {
        PdList* all = nullptr;
        if (rm->getAllPds(&all) != 0 || !all) return -1;
        cache = all;
    }
    return cache->count() == 0 ? -1 : 0;
}

// The first cached drive with this device id whose record can be read, or null. The walk
// compares the drives' identifiers, so drives without a record cost no request each.
PhysicalDevice* cachedDrive(PdList* cache, uint16_t deviceId) {
    for (uint8_t i = 0; cache && i < cache->count(); ++i) {
        PhysicalDevice* pd = cache->get(i);
        PdDataOzm* d = dynamic_cast<PdDataOzm*>(pd->pd());
        if (!d || !d->getPdId() || d->getPdId()->getDeviceId() != deviceId) continue;
        // Starts as 1, so a query that leaves it unchanged counts as unavailable. The walk then
        // goes on, in case another element has the same device id.
        uint8_t unavailable = 1;
        pd->isInfoUnavailable(&unavailable);
        if (!unavailable) return pd;
    }
    return nullptr;
}

// Works out the full length from the counts in the first reply. With virtual drives present all
// three counts matter; with spares alone it is 576 bytes plus 40 for each, so 2 spares give 656.
// Getting 0 means there is nothing to model, which getForeignConfig tests for again.
uint32_t foreignSize(const uint8_t* reply) {
    const ConfigRecord* first = reinterpret_cast<const ConfigRecord*>(reply);
    if (first->ldCount != 0) return cfgRecordSize(first->arrayCount, first->ldCount, first->spareCount);
    if (first->spareCount == 0) return 0;
    return 576 + 40u * first->spareCount;
}

}  // namespace

// ---- element makers ----

int RmDataOzm::makeVdElement(VdIdOzm* id, LdRecord* record, VirtualDisk** out) {
    // Takes over the id in every case, failure included, so callers must not delete it afterwards.
    // A null record, as passed by getVd, gives an element without preset properties and
    // parameters.
    VdDataOzm* data = new (std::nothrow) VdDataOzm(controller_, id);
    if (!data) {
        delete id;
        return -1;
    }
    if (record) {
        data->setProperties(&record->properties);
        data->setParameters(&record->parameters);
    }
    RaidElement* e = RaidElementFactory::getInstance()->create(RAID_ELEMENT_VD, data, controller_);
    VirtualDisk* vd = dynamic_cast<VirtualDisk*>(e);
    if (!vd) {
        // An element of the wrong type is deleted together with the data it holds. Only when the
        // factory returned nothing is the data still ours to delete; doing both would free it
        // twice. The other makers follow the same pattern.
        delete e;
        if (!e) delete data;
        return -1;
    }
    *out = vd;
    return 0;
}

int RmDataOzm::makeArrayElement(ArrayIdOzm* id, ArrayRecord* record, Array** out) {
    ArrayDataOzm* data = new (std::nothrow) ArrayDataOzm(controller_, id);
    if (!data) {
        delete id;
        return -1;
    }
    // The record is null when buildCfg found no array record for the span's reference.
    data->setRecord(record);
    RaidElement* e = RaidElementFactory::getInstance()->create(RAID_ELEMENT_ARRAY, data, controller_);
    Array* a = dynamic_cast<Array*>(e);
    if (!a) {
        delete e;
        if (!e) delete data;
        return -1;
    }
    *out = a;
    return 0;
}

int RmDataOzm::makeDiskGroupElement(DiskGroupId* id, DiskGroup** out) {
    DgData* data = new (std::nothrow) DgData(controller_, id);
    if (!data) {
        delete id;
        return -1;
    }
    RaidElement* e = RaidElementFactory::getInstance()->create(RAID_ELEMENT_DISK_GROUP, data, controller_);
    DiskGroup* g = dynamic_cast<DiskGroup*>(e);
    if (!g) {
        delete e;
        if (!e) delete data;
        return -1;
    }
    *out = g;
    return 0;
}

int RmDataOzm::makeSpareElement(SpareRecord* record, Spare** out) {
    SpareDataOzm* data = new (std::nothrow) SpareDataOzm(controller_);
    // Spares and spans are made without an id object, so there is nothing to free when the data
    // cannot be allocated.
    if (!data) return -1;
    data->setRecord(record);
    RaidElement* e = RaidElementFactory::getInstance()->create(RAID_ELEMENT_SPARE, data, controller_);
    Spare* s = dynamic_cast<Spare*>(e);
    if (!s) {
        delete e;
        if (!e) delete data;
        return -1;
    }
    *out = s;
    return 0;
}

int RmDataOzm::makeSpanElement(SpanRecord* record, Span** out) {
    SpanDataOzm* data = new (std::nothrow) SpanDataOzm(controller_);
    if (!data) return -1;
    data->setRecord(record);
    RaidElement* e = RaidElementFactory::getInstance()->create(RAID_ELEMENT_SPAN, data, controller_);
    Span* s = dynamic_cast<Span*>(e);
    if (!s) {
        delete e;
        if (!e) delete data;
        return -1;
    }
    *out = s;
    return 0;
}

Array* RmDataOzm::findArray(ArrayList<Array*>* arrays, uint16_t arrayRef) {
    if (!arrays) return nullptr;
    for (uint8_t i = 0; i < arrays->count(); ++i) {
        // The comparison uses the id given to makeArrayElement, so an array created without a
        // record is found as well and is not made twice.
        ArrayDataOzm* d = dynamic_cast<ArrayDataOzm*>(arrays->get(i)->getArrayData());
        if (d && d->getArrayId() && d->getArrayId()->get() == arrayRef) return arrays->get(i);
    }
    return nullptr;
}

// ---- the controller's configuration ----

int RmDataOzm::getCfg(RmCfg** out) {
    ConfigRecord* rec = nullptr;
    int st = cache_->getConfig(&rec, 0);
    if (st != 0) return st;
    // The size comes from the cache rather than from the record, which gives buildCfg an
    // independent bound to check the counts against.
    return buildCfg(this, rec, cache_->getConfigSize(), 0, out);
}

int RmDataOzm::convertCfg(ConfigRecord* record, RmCfg** out) {
    // No outside size is known here, so the record's own size field is used. A null record passes
    // 0 and is refused by buildCfg.
    return buildCfg(this, record, record ? record->size : 0, 0, out);
}

// Follows the target id to its spans, from there to the arrays they name, and adds those arrays'
// drives to the caller's list. The elements still belong to pdCache_. An unknown target id adds
// nothing and returns 0.
int RmDataOzm::getArrayUsers(PdList* drives, uint8_t targetId) {
    if (ensureDriveCache(this, pdCache_) != 0) return -1;
    ConfigRecord* rec = nullptr;
    int st = cache_->getConfig(&rec, 0);
    if (st != 0) return st;
    if (!cfgRecordFits(rec, cache_->getConfigSize())) return -1;
    for (uint16_t i = 0; i < rec->ldCount; ++i) {
        LdRecord* ld = cfgLd(rec, i);
        if (ld->properties.targetId != targetId) continue;
        // Depth and drive count are limited to the 8 spans and 32 rows a record holds, as in
        // buildCfg.
        uint8_t depth = ld->parameters.spanDepth > 8 ? 8 : ld->parameters.spanDepth;
        for (uint8_t j = 0; j < depth; ++j) {
            for (uint16_t k = 0; k < rec->arrayCount; ++k) {
                ArrayRecord* a = cfgArray(rec, k);
                if (a->arrayRef != ld->spans[j].arrayRef) continue;
                uint8_t n = a->driveCount > 32 ? 32 : a->driveCount;
                // Entries without a drive of the firmware's list are skipped.
                for (uint8_t m = 0; m < n; ++m) {
                    PhysicalDevice* pd = cachedDrive(pdCache_, a->drives[m].deviceId);
                    if (pd) drives->add(pd);
                }
            }
        }
    }
    return 0;
}

// ---- foreign configurations ----

int RmDataOzm::scanForeignConfig() {
    ForeignScanRecord scan;
    memset(&scan, 0, sizeof(scan));
    // The result carries either the number of foreign configurations or -1 for a failed scan, so
    // callers must check for a negative value before using it as a count.
    if (sendDcmd(controller_, OPC_FOREIGN_SCAN, &scan) != 0) return -1;
    return static_cast<int>(scan.count);
}

int RmDataOzm::getForeignConfig(RmCfg** out, uint8_t index, uint8_t preview) {
    uint32_t opcode = preview == 1 ? OPC_FOREIGN_PREVIEW : OPC_FOREIGN_READ;
    uint8_t* image = nullptr;
    uint32_t size = 0;
    int st = readTwoCallRecord(controller_, {opcode, index, index, 616, &foreignSize}, &image, &size);
    if (st != 0) return st;
    // No LDs and no spares: no model.
    if (foreignSize(image) == 0) {
        // *out is not written although 0 is returned, so a caller must set its pointer to null
        // first, as previewForeignConfig does.
        delete[] image;
        return 0;
    }
    ConfigRecord* rec = reinterpret_cast<ConfigRecord*>(image);
    RmCfg* cfg = nullptr;
    st = buildCfg(this, rec, size, 1, &cfg);
    if (st != 0) {
        // The model was already deleted by buildCfg and had not been given the image, so the image
        // is freed here.
        delete[] image;
        return st;
    }
    cfg->setForeign(1);
    // From here the model owns the image and frees it. Handing it over before buildCfg had
    // succeeded would let both sides delete it.
    cfg->setRawImage(image);
    *out = cfg;
    return 0;
}

int RmDataOzm::importForeignConfig(uint8_t index) {
    int st = sendDcmd(controller_, OPC_FOREIGN_IMPORT, nullptr, 0, index);
    if (st != 0) return st;
    ExpLd* hook = getExpLd(controllerId_ ? static_cast<uint8_t>(controllerId_->getAdapterNumber()) : 255);
    // The hook is called after the import, so -2 means that the configuration was imported but the
    // hook failed.
    if (hook && hook->onLdChange(controller_, 0, 0) != 0) return -2;
    return 0;
}

int RmDataOzm::clearForeignConfig(uint8_t index) {
    int count = scanForeignConfig();
    // With 2 configurations found, indexes 0 and 1 pass. A failed scan gives -1, which refuses
    // every index.
    if (static_cast<int>(index) >= count) return -1;
    return sendDcmd(controller_, OPC_FOREIGN_CLEAR, nullptr, 0, index);
}

// The cached drives are asked, so their records are not read again.
int RmDataOzm::previewForeignConfig(PdList* drives) {
    if (ensureDriveCache(this, pdCache_) != 0) return -1;
    RmCfg* model = nullptr;
    int st = getForeignConfig(&model, 255, 1);
    // Success without a model means there is no foreign configuration to preview; nothing is added
    // then.
    if (st != 0 || !model) return st;
    for (uint8_t i = 0; i < pdCache_->count(); ++i) {
        PhysicalDevice* pd = pdCache_->get(i);
        // Collects the cached drives that are foreign and candidates for the preview, yet belong
        // to no array of the previewed model.
        if (pd->getForeignFlag() != 1 || pd->isForeignPreviewCandidate() != 1) continue;
        uint16_t id = 0;
        if (pd->getDeviceId(&id) != 0) continue;
        bool taken = false;
        ArrayList<Array*>* arrays = model->getArrays();
        for (uint8_t a = 0; arrays && a < arrays->count() && !taken; ++a) {
            ArrayList<PhysicalDevice*>* members = nullptr;
            if (arrays->get(a)->getPds(&members) != 0 || !members) continue;
            for (uint8_t m = 0; m < members->count() && !taken; ++m) {
                uint16_t mid = 0;
                // Device ids are compared because the foreign model has drive elements of its own,
                // so pointers would never match those in pdCache_.
                taken = members->get(m)->getDeviceId(&mid) == 0 && mid == id;
            }
        }
        if (!taken) drives->add(pd);
    }
    // This frees the model's own drives and its record image. The drives handed to the caller come
    // from pdCache_ and stay valid.
    delete model;
    return 0;
}
