// Connector mode commands (-AdpGetConnectorMode, -AdpSetConnectorMode): parser and record.
#pragma once
#include <cstdint>

#include "cli/ParsedObject.h"
#include "cli/Parser.h"

class MuxModeParsedObject : public ParsedObject {
public:
    // Stands for all connectors.
    static const unsigned char kAllConnectors = 255;

    // Copies the connector list.
    MuxModeParsedObject(unsigned short commandToken, unsigned short mode, ArrayList<unsigned char>& connectors,
                        unsigned char adapter);
    ParsedObject* clone() override;
    // Token id of the mode word; 0 when none was given.
    unsigned short getMode() const { return mode; }
    uint8_t connectorCount() const { return connectors.count(); }
    // The entry, or 255 at or past the end of the list.
    unsigned char getConnector(uint8_t index);
    // False when the list could not be copied.
    bool isValid() const { return valid_; }

private:
    unsigned short mode;
    ArrayList<unsigned char> connectors;
    bool valid_;
};

class MuxModeParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit MuxModeParser(unsigned short commandToken);
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;
    int parseCommandWord(ArrayList<Token*>* tokens, unsigned char position);
    // -Connector n[,n...]: each number is appended; one outside 0 to 254 fails the parse.
    int parseConnectorList(ArrayList<Token*>* tokens, unsigned char position);
    int parseConnectorAll(ArrayList<Token*>* tokens, unsigned char position);
    int parseMode(ArrayList<Token*>* tokens, unsigned char position);

private:
    unsigned short mode;
    ArrayList<unsigned char> connectors;
};
