/*
 * Copies the drive numbers into a list the record owns, so records and clones can be destroyed in
 * any order without sharing storage.
 */
#include "parsers/LdParsedObject.h"

#include <new>

LdParsedObject::LdParsedObject(unsigned short commandTokenArg, ArrayList<unsigned char>* from, unsigned char adapterArg)
    : ParsedObject(commandTokenArg, adapterArg), lds(new ArrayList<unsigned char>(4)) {
    for (unsigned int k = 0; from && k < from->count(); ++k) lds->add(from->get(static_cast<unsigned char>(k)));
}

LdParsedObject::~LdParsedObject() { delete lds; }

ParsedObject* LdParsedObject::clone() {
    return new (std::nothrow) LdParsedObject(getCommandToken(), lds, getAdapter());
}
