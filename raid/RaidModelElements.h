// Element classes of drives, virtual drives, arrays, disk groups, spares and spans.
#pragma once
#include "raid/Array.h"
#include "util/EnclSlotId.h"
#include "raid/PdDataOzm.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidElement.h"
#include "raid/Spare.h"
#include "raid/VdData.h"
#include "raid/VdDataOzm.h"
#include "raid/VirtualDisk.h"
