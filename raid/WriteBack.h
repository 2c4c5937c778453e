// Whether a write-back cache policy can take effect, by the battery's status record and
// the progress records of the virtual drives.
#pragma once
#include "MsgCodes.h"

struct BbuStatus;
struct LdProgress;

// False, with the message that says why, when the battery is missing, is to be replaced,
// is low on capacity or (but for the BBU type) runs a learn cycle, or when `progress`
// (a virtual drive's, when given) shows a reconstruction running; else true.
bool writeBackPossible(const BbuStatus& battery, const LdProgress* progress, MessageCode* why);
