// Element classes of drives, virtual drives, arrays, disk groups, spares and spans.
#pragma once
#include "Array.h"
#include "EnclSlotId.h"
#include "PdDataOzm.h"
#include "PhysicalDevice.h"
#include "RaidElement.h"
#include "Spare.h"
#include "VdData.h"
#include "VdDataOzm.h"
#include "VirtualDisk.h"
