#include "HelpVersionCp.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "Controller.h"
#include "CpController.h"
#include "CtPrint.h"
#include "DpParams.h"
#include "HelpText.h"
#include "HelpVersion.h"
#include "TokenIds.h"

namespace {
const uint32_t kOemInfoOpcode = 0x010E8481;
const uint32_t kOemInfoSize = 24;
}  // namespace

CommandProcessor* AppVersionCp::create(unsigned short) { return new (std::nothrow) AppVersionCp(); }

ArrayList<unsigned short>* AppVersionCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_APPVERSION, TOKEN_HELP, TOKEN_HELP_SHT, TOKEN_Q_MARK});
}

void AppVersionCp::copyCliVersion(char* buffer) {
    memcpy(buffer, helptext::kVersionText, sizeof helptext::kVersionText);
}

void AppVersionCp::readOemId(CpController* cp) {
    oemId = 1;
    Controller* controller = cp ? cp->getController() : nullptr;
    if (controller == nullptr) return;
    uint8_t reply[kOemInfoSize] = {};
    DcmdOzmDpPrvParams params(kOemInfoOpcode, 0, 0, 0, reply, kOemInfoSize, 0, 0);
    if (controller->processCommand(&params) == 0) oemId = reply[0];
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
        printMessage(1, "Use -help to know command name\n");
    } else if (word[0] == 'A' && word.length() >= 2 && word[1] >= '0' && word[1] <= '9') {
        helptext::printUsage(oemId);  // an adapter option such as a0 or -a12
    }
    return 0;
}

static CpRegistration<AppVersionCp> s_appVersionCpRegistration;
