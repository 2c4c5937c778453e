// Base of every command parser: the handler table, the token walk, the adapter
// option and the command token the parser was made for.
#pragma once

#include "util/CBFunctor.h"
#include "util/List.h"
#include "cli/ParsedObject.h"
#include "cli/Token.h"

// A handler gets the scanned token list and the position of the token that
// selected it; 0 when it consumed its tokens, -1 when the command is wrong.
typedef CBFunctor2wRet<ArrayList<Token*>*, unsigned char, int> ParserHandler;

class Parser {
public:
    // Size of the handler table.
    static const unsigned char kMaxHandlers = 40;
    // Highest adapter number a command may name.
    static const int kMaxAdapter = 250;

    explicit Parser(unsigned short commandToken);
    virtual ~Parser();

    // The records of the command, one per adapter, owned by the caller; null when
    // the command cannot be parsed.
    virtual ArrayList<ParsedObject*>* parse(ArrayList<Token*>* tokens) = 0;

    // Appends one entry to the handler table: 0, or -1 when the table is full (the
    // handler is not stored and every later parse of this parser fails).
    int addHandler(unsigned short tokenId, const ParserHandler& handler);
    // The newest handler registered for the id, else the default handler.
    ParserHandler findHandler(unsigned short tokenId) const;
    // Walks all unused tokens through their handlers: 0, or the first non-zero result.
    int parseTokens(ArrayList<Token*>* tokens);

    int commandTokenHandler(ArrayList<Token*>* tokens, unsigned char position);
    int adapterHandler(ArrayList<Token*>* tokens, unsigned char position);
    int allAdaptersHandler(ArrayList<Token*>* tokens, unsigned char position);
    int unexpectedTokenHandler(ArrayList<Token*>* tokens, unsigned char position);

    unsigned short getCommandToken() const { return commandToken; }
    ArrayList<unsigned char>& getAdapters() { return adapters; }

protected:
    // Binds a member of the parser's own class as a handler.
    template <class P>
    static ParserHandler bind(P* parser, int (P::*member)(ArrayList<Token*>*, unsigned char)) {
        return ParserHandler::bindMember(parser, member);
    }
    // Appends a keyword token (its id and text) to the keyword list, creating the
    // list on first use.
    void addKeyword(const char* text, unsigned short tokenId);
    // A new, empty record list with room for one record per adapter.
    ArrayList<ParsedObject*>* newRecordList();
    // The records of the command: make(adapter) for each adapter, in order. Null,
    // with every record made so far deleted, when one cannot be made.
    template <class Make>
    ArrayList<ParsedObject*>* recordsPerAdapter(Make make) {
        ArrayList<ParsedObject*>* records = newRecordList();
        if (records == nullptr) {
            return nullptr;
        }
        for (unsigned int k = 0; k < adapters.count(); ++k) {
            ParsedObject* record = make(adapters.get(static_cast<unsigned char>(k)));
            if (record == nullptr || records->add(record) != 0) {
                delete record;
                deleteAll(records);
                return nullptr;
            }
        }
        return records;
    }

    ArrayList<Token*>* keywords;
    ArrayList<unsigned char> adapters;
    unsigned short commandToken;

private:
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    struct HandlerEntry {
        unsigned short tokenId;
        ParserHandler handler;
    };

    unsigned char handlerCount;
    HandlerEntry handlers[kMaxHandlers];
    ParserHandler defaultHandler;
    bool tableOverflow_;
};
