// Owned drive lists of the parsers and their records: copies and release.
#pragma once
#include "util/EnclSlotId.h"
#include "util/List.h"

// A copy of the list with copies of its entries; null for none or when memory runs out.
ArrayList<EnclSlotId*>* copyEnclSlotList(ArrayList<EnclSlotId*>* list);
// Deletes the entries and the list (null is allowed).
void deleteEnclSlotList(ArrayList<EnclSlotId*>* list);
