// Size texts of the RAID model: a size in kilobytes with its unit.
#pragma once
#include <cstdint>

// Writes the size with its unit (for example "1.5 MB"); `out` holds at least 32 bytes.
void kbSizeText(uint64_t kb, char* out);
