// The parser factory: one parser creator per command token id, filled by the
// static registration object of each parser class before main runs.
#pragma once

#include "CBFunctor.h"
#include "List.h"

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

    ParserCreator slots[kSlots];
};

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
        ParserCreator creator = ParserCreator::bindFunction(&X::create);
        ParserFactory* factory = ParserFactory::getInstance();
        if (factory == nullptr) {
            return;
        }
        ArrayList<unsigned short>* ids = X::commandIds();
        if (ids == nullptr) {
            return;
        }
        for (unsigned int k = 0; k < ids->count(); ++k) {
            factory->registerParser(ids->get(static_cast<unsigned char>(k)), creator);
        }
        delete ids;
    }
    virtual ~ParserFactoryRegistration() {}

private:
    ParserFactoryRegistration(const ParserFactoryRegistration&) = delete;
    ParserFactoryRegistration& operator=(const ParserFactoryRegistration&) = delete;
};
