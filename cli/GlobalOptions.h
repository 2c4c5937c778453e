// Applies the global options at the end of a command (paging, silent mode,
// log levels and file names, no logging, new log files).
#pragma once

#include "util/List.h"
#include "cli/Token.h"

// 0, or -1 when an option's value token is missing or of the wrong kind.
int applyGlobalOptions(ArrayList<Token*>* tokens);
