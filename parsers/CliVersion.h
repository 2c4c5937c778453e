// Version command (-Version -Cli|-Ctrl|-Driver|-Pd|-uEfi): parser and record.
#pragma once
#include "cli/ParsedObject.h"
#include "cli/Parser.h"

// Which versions the command shows.
enum : unsigned char {
    // Also the parser's starting value, so it means that no kind option was read.
    VERSION_KIND_NONE = 0,
    VERSION_KIND_CTRL = 1,
    VERSION_KIND_CLI = 2,
    VERSION_KIND_UEFI = 3,
    VERSION_KIND_DRIVER = 4,
    VERSION_KIND_PD = 5,
};

// Record of one version request for one adapter. The kind is fixed at construction and has no
// setter.
class CliVersionPo : public ParsedObject {
public:
    CliVersionPo(unsigned short commandTokenArg, unsigned char kind, unsigned char adapterArg)
        : ParsedObject(commandTokenArg, adapterArg), kind_(kind) {}
    ~CliVersionPo() override {}
    ParsedObject* clone() override;
    unsigned char getVersionKind() const { return kind_; }

private:
    unsigned char kind_;
};

// handleKind is private, unlike the handlers of the neighbouring parsers, because only the
// constructor binds it.
class CliVersionParser : public Parser {
public:
    static Parser* create(unsigned short commandToken);
    static ArrayList<unsigned short>* commandIds();
    explicit CliVersionParser(unsigned short commandToken);
    ~CliVersionParser() override {}
    ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) override;

private:
    int handleKind(ArrayList<Token*>* tokens, unsigned char position);

    // Written by handleKind during the token walk and read by parse() afterwards; the last kind
    // option wins.
    unsigned char kind_;
};
