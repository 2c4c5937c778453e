// Interfaces the RAID model uses from the utility and controller layers.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "util/List.h"
#include "util/CBFunctor.h"
#include "util/CppStr.h"
#include "ctrl/Controller.h"
#include "ctrl/DataProvider.h"
#include "ctrl/DpParams.h"
#include "ctrl/StatusHolder.h"
#include "ctrl/System.h"
