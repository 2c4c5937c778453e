// Drive firmware download: ATA DOWNLOAD MICROCODE inside ATA PASS-THROUGH(12), answered
// by passthru_fwdl.cpp for the shared 0xA1 handler.
#pragma once
#include "sim/SimCore.h"

namespace simfwdl {

int ataDownloadMicrocode(sim::Request& rq);

}  // namespace simfwdl
