/*
 * Maps command token ids to parser creators through one process-wide table indexed by id.
 * Registration objects fill the slots during static initialisation; createParser later looks up
 * the slot and calls its creator, so an id must be registered before it is looked up.
 */
#include "cli/ParserFactory.h"

#include "util/CtMessage.h"
#include "cli/Parser.h"

ParserFactory* ParserFactory::getInstance() {
    // Built by the first registration during static initialisation; the slots
    // start empty and the factory lives until the process ends.
    static ParserFactory factory;
    return &factory;
}

void ParserFactory::registerParser(unsigned short commandToken, const ParserCreator& creator) {
    if (commandToken >= kSlots) {
        printMessage(kMsgInvalidTokenidMaxAllowed, static_cast<int>(commandToken), static_cast<int>(kSlots));
        return;
    }
    slots_[commandToken] = creator;
}

Parser* ParserFactory::createParser(unsigned short commandToken) {
    if (commandToken >= kSlots) {
        return nullptr;
    }
    ParserCreator creator = slots_[commandToken];
    // An unset slot equals a default-constructed creator, so this comparison tells an unregistered
    // id from a registered one.
    if (creator == ParserCreator()) {
        return nullptr;
    }
    return creator(commandToken);
}

void registerParserIds(ArrayList<unsigned short>& ids, const ParserCreator& creator) {
    ParserFactory* factory = ParserFactory::getInstance();
    for (unsigned int k = 0; k < ids.count(); ++k) {
        factory->registerParser(ids.get(static_cast<unsigned char>(k)), creator);
    }
}

ParserRegistration::ParserRegistration(std::initializer_list<unsigned short> ids, Parser* (*create)(unsigned short)) {
    ParserFactory* factory = ParserFactory::getInstance();
    // The same bound function goes into the slot of each id; it receives the id when called, so
    // one class can serve several commands.
    ParserCreator creator = ParserCreator::bindFunction(create);
    for (unsigned short id : ids) {
        factory->registerParser(id, creator);
    }
}
