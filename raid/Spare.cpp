// Hot spare element and its text.
#include "raid/Spare.h"

#include <cstdarg>
#include <cstdio>

#include "raid/Array.h"
#include "raid/PhysicalDevice.h"

// The cast gives null for a null pointer as well as for data of another element type, so both end
// in a null result instead of a spare without data.
RaidElement* Spare::create(RaidElementData* data, Controller* controller) {
    SpareData* d = dynamic_cast<SpareData*>(data);
    return d ? new Spare(d, controller) : nullptr;
}

Spare::Spare(SpareData* dataArg, Controller* controller)
    : RaidElement(dataArg, controller), spareData_(dataArg), drive_(nullptr), arrays_(nullptr) {}

// The drive belongs to its model; it only loses its link to this spare.
Spare::~Spare() {
    // The link is cleared when it still points here; a drive already linked to another spare keeps
    // that newer link.
    if (drive_ && drive_->getSpare() == this) drive_->setSpare(nullptr);
    delete arrays_;
}

int Spare::getPd(PhysicalDevice** out) {
    if (!drive_) return -1;
    *out = drive_;
    return 0;
}

int Spare::getArrays(ArrayList<Array*>** out) {
    if (!arrays_) return -1;
    *out = arrays_;
    return 0;
}

// The list is made on the first call, and its presence is what toString() takes as the mark of a
// dedicated spare.
int Spare::addArray(Array* array) {
    if (!arrays_) arrays_ = new ArrayList<Array*>(4);
    arrays_->add(array);
    return 0;
}

// A spare without a list answers 0, since there was no last array to lose.
int Spare::removeArray(Array* array) {
    if (!arrays_) return 0;
    for (uint8_t i = 0; i < arrays_->count(); ++i) {
        if (arrays_->get(i) == array) {
            arrays_->remove(i);
            // Stopping here keeps later duplicates of the same array and avoids going on with an
            // index that the removal has shifted.
            break;
        }
    }
    return arrays_->count() == 0 ? 1 : 0;
}

namespace {
// Appends to a fixed buffer, cutting what does not fit.
void append(char* buf, size_t cap, size_t& len, const char* fmt, ...) {
    if (len + 1 >= cap) return;
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf + len, cap - len, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    len += static_cast<size_t>(n);
    // vsnprintf returns the length of the uncut text, so the sum can pass the buffer: 250 + 20
    // gives 270 for 256 bytes and is set back to 255, where later calls return at once.
    if (len > cap - 1) len = cap - 1;
}
}  // namespace

string Spare::toString() {
    char buf[256];
    size_t len = 0;
    buf[0] = '\0';
    append(buf, sizeof(buf), len, "Hotspare Information: \n");
    append(buf, sizeof(buf), len, "Type: ");
    append(buf, sizeof(buf), len, arrays_ ? "Dedicated" : "Global");
    // Both flags start at 0 so that a failed query reads as "no" in the text.
    uint8_t affinity = 0, revertible = 0;
    hasEnclosureAffinity(&affinity);
    if (affinity) append(buf, sizeof(buf), len, ", with enclosure affinity");
    isRevertible(&revertible);
    if (revertible) append(buf, sizeof(buf), len, ", is revertible");
    append(buf, sizeof(buf), len, "\n");
    if (arrays_) {
        append(buf, sizeof(buf), len, "Array #: ");
        for (uint8_t i = 0; i < arrays_->count(); ++i) {
            uint16_t ref = 0;
            if (arrays_->get(i)->getArrayRef(&ref) != 0) continue;
            if (i > 0) append(buf, sizeof(buf), len, ", ");
            append(buf, sizeof(buf), len, "%d", ref);
        }
    }
    append(buf, sizeof(buf), len, "\n\n");
    return string(buf);
}
