// Owned drive lists of the parsers and their records: util/List.h's deleteAll and cloneAll.
#pragma once
#include "util/EnclSlotId.h"
#include "util/List.h"

// deleteAll under the drive lists' former name.
inline void deleteEnclSlotList(ArrayList<EnclSlotId*>* list) { deleteAll(list); }
