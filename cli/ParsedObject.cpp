/*
 * Holds the record base's out-of-line parts, including the body its pure virtual destructor still
 * needs.
 */
#include "cli/ParsedObject.h"

ParsedObject::ParsedObject(unsigned short token, unsigned char number) : commandToken(token), adapter(number) {}

ParsedObject::~ParsedObject() {}

bool checkSyntax(ArrayList<Token*>* /*keywords*/, ArrayList<Token*>* /*tokens*/) { return true; }
