// Controller maintenance commands that take only the adapter selection:
// -AdpShutDown, -AdpCacheFlush and -AdpFacDefSet. Parsers and records.
#pragma once
#include <new>

#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// A record with nothing beyond the command token and the adapter.
template <class Self>
class AdapterOnlyRecord : public ParsedObject {
public:
    AdapterOnlyRecord(unsigned short commandTokenArg, unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg) {}
    ParsedObject* clone() override { return new (std::nothrow) Self(getCommandToken(), getAdapter()); }
};

class AdpShutDownParsedObject : public AdapterOnlyRecord<AdpShutDownParsedObject> {
public:
    using AdapterOnlyRecord::AdapterOnlyRecord;
};

class AdpCacheFlushParsedObject : public AdapterOnlyRecord<AdpCacheFlushParsedObject> {
public:
    using AdapterOnlyRecord::AdapterOnlyRecord;
};

class AdpFacDefSetPo : public AdapterOnlyRecord<AdpFacDefSetPo> {
public:
    using AdapterOnlyRecord::AdapterOnlyRecord;
};

// The command word and the adapter options; one record per adapter.
class AdpMaintParser : public Parser {
public:
    AdpMaintParser(unsigned short commandToken, const char* commandWord);
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

protected:
    virtual ParsedObject* makeRecord(unsigned char adapter) = 0;
};

class AdpShutDownParser : public AdpMaintParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit AdpShutDownParser(unsigned short commandToken);

protected:
    ParsedObject* makeRecord(unsigned char adapter) override;
};

class AdpCacheFlushParser : public AdpMaintParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit AdpCacheFlushParser(unsigned short commandToken);

    // The command word: marks it used and keeps it as the command token.
    int handleCommand(ArrayList<Token*>* tokens, unsigned char position);

protected:
    ParsedObject* makeRecord(unsigned char adapter) override;
};

class AdpFacDefSetParser : public AdpMaintParser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit AdpFacDefSetParser(unsigned short commandToken);

protected:
    ParsedObject* makeRecord(unsigned char adapter) override;
};
