// The parser factory: one parser creator per command token id, filled by the
// static registration object of each parser class before main runs.
#pragma once

#include <initializer_list>

#include "util/CBFunctor.h"
#include "util/List.h"

class Parser;

// Makes a new parser for the command token id; the caller owns it.
typedef CBFunctor1wRet<unsigned short, Parser*> ParserCreator;

class ParserFactory {
public:
    // Number of slots; command token ids run from 0 to kSlots - 1.
    static const unsigned short kSlots = 255;

    // The process-wide factory (never null).
    static ParserFactory* getInstance();

    // Stores the creator under the id, replacing any earlier one; an id of 255 or
    // more prints message 0x20004 and stores nothing.
    void registerParser(unsigned short commandToken, const ParserCreator& creator);
    // A new parser for the id, or null when none is registered (or the id is out
    // of range, or the creator failed).
    Parser* createParser(unsigned short commandToken);

private:
    ParserFactory() {}
    ParserFactory(const ParserFactory&) = delete;
    ParserFactory& operator=(const ParserFactory&) = delete;

    ParserCreator slots_[kSlots];
};

// Registers the creator under every id of the list (in list order).
void registerParserIds(ArrayList<unsigned short>& ids, const ParserCreator& creator);

// One static instance per parser class X registers X::create under every id of
// X::commandIds:
//   static ParserFactoryRegistration<PdInfoParser> pdInfoRegistration;
// where X provides
//   static Parser* create(unsigned short commandToken);
//   static ArrayList<unsigned short>* commandIds();   // new list, deleted here
template <class X>
class ParserFactoryRegistration {
public:
    ParserFactoryRegistration() {
        ArrayList<unsigned short>* ids = X::commandIds();
        if (ids == nullptr) {
            return;
        }
        registerParserIds(*ids, ParserCreator::bindFunction(&X::create));
        delete ids;
    }
    virtual ~ParserFactoryRegistration() {}

private:
    ParserFactoryRegistration(const ParserFactoryRegistration&) = delete;
    ParserFactoryRegistration& operator=(const ParserFactoryRegistration&) = delete;
};

// The same for a creator and ids given directly:
//   static ParserRegistration pdListRegistration({36, 94}, &PdListParser::create);
class ParserRegistration {
public:
    ParserRegistration(std::initializer_list<unsigned short> ids, Parser* (*create)(unsigned short));
    virtual ~ParserRegistration() {}

private:
    ParserRegistration(const ParserRegistration&) = delete;
    ParserRegistration& operator=(const ParserRegistration&) = delete;
};
