// Weak fallbacks for model operations whose definitions live in other files of the model.
// A strong definition anywhere in the tool replaces each of them at link time.
#include "raid/RmDataOzm.h"
#include "raid/RaidManager.h"

#define WEAK __attribute__((weak))
