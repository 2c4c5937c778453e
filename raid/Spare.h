// A hot spare of the RAID model.
#pragma once
#include "raid/CfgElementData.h"
#include "raid/RaidElement.h"

class Array;
class PhysicalDevice;

// A spare references its drive; the drive belongs to the model that made it.
class Spare : public RaidElement {
public:
    static RaidElement* create(RaidElementData* data, Controller* controller);
    Spare(SpareData* data, Controller* controller);
    ~Spare() override;
    string toString() override;
    int getPd(PhysicalDevice** out);
    int setPd(PhysicalDevice* pd) {
        drive_ = pd;
        return 0;
    }
    // -1 for a global spare.
    int getArrays(ArrayList<Array*>** out);
    int addArray(Array* array);
    // Removes the first entry of `array`; answers 1 when no array is left.
    int removeArray(Array* array);
    int hasEnclosureAffinity(uint8_t* out) { return spareData_->hasEnclosureAffinity(out); }
    int isRevertible(uint8_t* out) { return spareData_->isRevertible(out); }
private:
    Spare(const Spare&);
    Spare& operator=(const Spare&);
    SpareData* spareData_;
    PhysicalDevice* drive_;
    ArrayList<Array*>* arrays_;
};
