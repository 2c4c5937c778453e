#include "CpMgmt/CmdPro/HelpVersionCp.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtPrint.h"
#include "cli/HelpText.h"
#include "parsers/HelpVersion.h"
#include "raid/RaidManager.h"
#include "TokenIds.h"

CommandProcessor* AppVersionCp::create(unsigned short) { return new (std::nothrow) AppVersionCp(); }

ArrayList<unsigned short>* AppVersionCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_APPVERSION, TOKEN_HELP, TOKEN_HELP_SHT, TOKEN_Q_MARK});
}

void AppVersionCp::copyCliVersion(char* buffer) {
    memcpy(buffer, helptext::kVersionText, sizeof helptext::kVersionText);
}

// The OEM record comes from the controller's adapter model, which the dispatcher's
// checks have already read, so the command sends no second read of it.
void AppVersionCp::readOemId(CpController* cp) {
    oemId = 1;
    Controller* controller = cp ? cp->getController() : nullptr;
    if (controller == nullptr) return;
    RaidManager* rm = RaidManager::getInstance(controller);
    Adapter* adapter = nullptr;
    if (rm == nullptr || rm->getAdapter(&adapter) != 0 || adapter == nullptr) return;
    uint32_t id = 0;
    if (adapter->getOemId(&id) == 0) oemId = static_cast<unsigned char>(id);
}

int AppVersionCp::process(CpController* cp, ParsedObject* record) {
    AppVersionParsedObject* command = dynamic_cast<AppVersionParsedObject*>(record);
    if (command == nullptr) return -1;
    readOemId(cp);
    helptext::printBanner(oemId);
    if (command->getCommandToken() == TOKEN_APPVERSION) return 0;

    string topic = command->getTopic();
    if (topic.length() == 0) {
        helptext::printUsage(oemId);
        return 0;
    }
    // One leading '-' is dropped; the rest is compared in upper case.
    const char* typed = topic.c_str();
    if (*typed == '-') ++typed;
    string word(typed);
    for (int k = 0; k < word.length(); ++k) {
        char c = word[k];
        if (c >= 'a' && c <= 'z') word[k] = static_cast<char>(c - 'a' + 'A');
    }

    const HelpTopic* found = helptext::findTopic(word.c_str(), oemId);
    if (found != nullptr) {
        helptext::printTopic(found, oemId);
    } else if (word.length() > 3) {
        // Printed whole, however long the word is.
        string line("Invalid input at or near tokan     ");
        line += word;
        line += '\n';
        printString(line);
        printMessage(kMsgText, "Use -help to know command name\n");
    } else if (word[0] == 'A' && word.length() >= 2 && word[1] >= '0' && word[1] <= '9') {
        helptext::printUsage(oemId);  // an adapter option such as a0 or -a12
    }
    return 0;
}

static CpRegistration<AppVersionCp> s_appVersionCpRegistration;
