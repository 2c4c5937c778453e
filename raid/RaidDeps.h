// Interfaces the RAID model uses from the utility and controller layers.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "List.h"
#include "CBFunctor.h"
#include "CppStr.h"
#include "Controller.h"
#include "DataProvider.h"
#include "DpParams.h"
#include "StatusHolder.h"
#include "System.h"
