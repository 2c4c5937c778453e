// The standard streams' guard moved to the bottom library stdstreams/; this name
// stays for the programs that still include it here.
#pragma once
#include "stdstreams/stdstreams.h"
