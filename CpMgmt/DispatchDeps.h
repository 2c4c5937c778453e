// Interfaces the dispatch code uses from the utilities, the front end, the
// parsers, the controller layer and the RAID model.
#pragma once
#include <cstdio>
#include <new>

#include "CBFunctor.h"
#include "CppStr.h"
#include "CtMessage.h"
#include "CtPrint.h"
#include "ErrorStrings.h"
#include "List.h"
// The controller headers use the utility layer's string and list here.
#define TARNIX_HAVE_UTIL_STRING 1
#define TARNIX_HAVE_UTIL_LIST 1
#include "Controller.h"
#include "ControllerMgmt.h"
#include "GlobalOptions.h"
#include "StatusHolder.h"
#include "TokenIds.h"
#include "Tokenizer.h"

#include "Adapter.h"
#include "ParsedObject.h"
#include "Parser.h"
#include "ParserFactory.h"
#include "RaidManager.h"
