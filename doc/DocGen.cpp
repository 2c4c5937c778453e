// Build-time generator of the manual page and the bash completion of Tarnix.
// It is compiled from the tables the tool itself prints from: the help rows
// (cli/HelpText.cpp), the message catalogue (util/MsgTable.cpp), the firmware
// error descriptions (cli/FwErrorTables.cpp), the keyword table
// (cli/keywords.def) and the grammar (cli/grammar.y.in), so the page and the
// completion follow every change there.
//
//   tarnix_docgen man TEMPLATE OUTPUT          fills the @...@ markers of a roff template
//   tarnix_docgen completion TEMPLATE OUTPUT GRAMMAR PAGE
//                                              fills the completion script's data marker: the
//                                              grammar (cli/grammar.y.in) as an automaton, so
//                                              that a word is offered only where the grammar
//                                              takes it; the page template (Tarnix.8.in) spells
//                                              the global options the usage does not name and
//                                              describes the commands the tool takes without a
//                                              usage line or a help topic (-AdpAEC, ...)
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "util/CtMessage.h"
#include "util/CtPrint.h"
#include "cli/FwErrorTables.h"
#include "cli/HelpText.h"
#include "util/MsgTable.h"

namespace {
std::string g_printed;
}

// The output sink of this program: what the help printer prints is collected.
int printMessage(MessageCode code, ...) {
    if (code != kMsgText) return 0;
    va_list args;
    va_start(args, code);
    g_printed += va_arg(args, const char*);
    va_end(args);
    return 0;
}

void printString(const apstring& text) { g_printed += text.c_str(); }

namespace {

// The wording of OEM id 1: program name "Tarnix", disk-worded texts.
constexpr unsigned char kOem = 1;
const std::string kProgram = "Tarnix";

struct Keyword {
    unsigned short context;  // 0 command word, 0xFFFF option word
    const char* word;
    const char* token;
    unsigned short next;  // 2: the next word is taken raw (a value)
};

constexpr Keyword kKeywords[] = {
#define TOKEN(id, name)
#define KEYWORD(context, word, token, next) {context, word, #token, next},
#include "cli/keywords.def"
#undef KEYWORD
#undef TOKEN
};

[[noreturn]] void fail(const std::string& why) {
    fprintf(stderr, "tarnix_docgen: %s\n", why.c_str());
    exit(1);
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

bool blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

// A text with something to read: not only blanks and line ends (the firmware
// tables hold such rows for statuses without a description).
bool hasText(const char* text) {
    if (!text) return false;
    for (const char* c = text; *c; ++c)
        if (!isspace(static_cast<unsigned char>(*c))) return true;
    return false;
}

// Whitespace runs as one blank, none at the ends.
std::string collapse(const std::string& s) {
    std::string out;
    bool space = false;
    for (char c : s) {
        if (c == ' ' || c == '\t') {
            space = !out.empty();
        } else {
            if (space) out += ' ';
            space = false;
            out += c;
        }
    }
    return out;
}

// Columns of leading white space (tabs to the next multiple of 8).
unsigned indentOf(const std::string& s) {
    unsigned col = 0;
    for (char c : s) {
        if (c == ' ') ++col;
        else if (c == '\t') col = (col / 8 + 1) * 8;
        else break;
    }
    return col;
}

// roff glyphs of the Windows-1252 bytes the texts hold.
std::string glyph(unsigned char c) {
    switch (c) {
    case 0x91: return "\\(oq";
    case 0x92: return "\\(cq";
    case 0x93: return "\\(lq";
    case 0x94: return "\\(rq";
    case 0x96: return "\\(en";
    case 0x97: return "\\(em";
    case 0x85: return "\\&...";
    case 0xA0: return "\\~";
    default: break;
    }
    if (c >= 0xA0) {
        char code[16];
        snprintf(code, sizeof code, "\\[u%04X]", c);  // Latin-1 agrees with Unicode here
        return code;
    }
    return "?";
}

// One line of text as roff input text: white space collapsed, every '-' a
// minus sign (copied from the page it must still work on the command line),
// a possible break after every '|' (alternatives run long).
std::string roff(const std::string& text) {
    std::string s = collapse(text);
    std::string out;
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else if (c == '|') out += "|\\:";  // a line may break after an alternative
        else if (c >= 0x80) out += glyph(c);
        else if (c < 0x20) out += ' ';
        else out += ch;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

// roff text for a double-quoted macro argument.
std::string roffArg(const std::string& text) {
    std::string out;
    for (char c : roff(text)) out += c == '"' ? std::string("\\(dq") : std::string(1, c);
    return out;
}

std::string helpOf(const char* word) {
    const HelpTopic* topic = helptext::findTopic(word, kOem);
    if (!topic) return "";
    g_printed.clear();
    helptext::printTopic(topic, kOem);
    return g_printed;
}

// ---- the usage ----

struct UsageEntry {
    std::string word;     // command word, upper case, without '-'
    std::string display;  // as the usage writes it, with its '-'
    std::vector<std::string> lines;
};

struct Usage {
    std::vector<std::string> head;  // the notes before the first command
    std::vector<UsageEntry> entries;
    std::vector<std::vector<std::string>> notes;  // paragraphs after the commands' lines
};

const std::string kEntryStart = kProgram + " -";

// "-help|-h|?" gives "-help"; the alternatives go to `alternatives`.
std::string commandWordOf(const std::string& line, std::vector<std::string>* alternatives = nullptr) {
    std::string rest = line.substr(kProgram.size() + 1);
    std::string first = rest.substr(0, rest.find_first_of(" \t"));
    std::string word = first.substr(0, first.find('|'));
    if (alternatives) {
        std::stringstream parts(first);
        std::string part;
        while (std::getline(parts, part, '|'))
            if (!part.empty()) alternatives->push_back(part);
    }
    return word;
}

Usage readUsage() {
    Usage usage;
    std::vector<std::string> lines = splitLines(helpOf("DEFAULT"));
    bool inEntry = false;
    for (const std::string& line : lines) {
        if (startsWith(line, kEntryStart)) {
            UsageEntry e;
            e.display = commandWordOf(line);
            e.word = upper(e.display.substr(1));
            e.lines.push_back(line);
            usage.entries.push_back(e);
            inEntry = true;
        } else if (usage.entries.empty()) {
            usage.head.push_back(line);
        } else if (blank(line)) {
            inEntry = false;
            if (usage.notes.empty() || !usage.notes.back().empty()) usage.notes.emplace_back();
        } else if (inEntry) {
            usage.entries.back().lines.push_back(line);
        } else {
            if (usage.notes.empty()) usage.notes.emplace_back();
            usage.notes.back().push_back(line);
        }
    }
    while (!usage.notes.empty() && usage.notes.back().empty()) usage.notes.pop_back();
    if (usage.entries.empty()) fail("the usage lists no command");
    return usage;
}

// ---- the help topics ----

struct Topic {
    std::vector<std::string> syntax;       // the command's syntax lines
    std::vector<std::string> description;  // the lines under "Description:"
};

Topic readTopic(const std::string& word) {
    Topic t;
    std::vector<std::string> lines = splitLines(helpOf(word.c_str()));
    enum { None, Syntax, Description } part = None;
    for (const std::string& line : lines) {
        std::string trimmed = collapse(line);
        if (startsWith(trimmed, "Syntax:")) {
            part = Syntax;
            t.syntax.push_back(trimmed.substr(7));
        } else if (startsWith(trimmed, kEntryStart) && part != Description) {
            part = Syntax;
            t.syntax.push_back(trimmed);
        } else if (startsWith(trimmed, "Description:")) {
            part = Description;
        } else if (startsWith(trimmed, "Convention:")) {
            part = None;
        } else if (part == Syntax) {
            if (blank(line)) part = None;
            else t.syntax.push_back(line);
        } else if (part == Description) {
            t.description.push_back(line);
        }
    }
    while (!t.description.empty() && blank(t.description.back())) t.description.pop_back();
    return t;
}

// The spelling a topic's syntax gives the command word, else the usage's.
std::string spellingOf(const Topic& topic, const std::string& word, const std::string& fallback) {
    for (const std::string& line : topic.syntax) {
        std::string s = collapse(line);
        if (!startsWith(s, kEntryStart)) continue;
        std::vector<std::string> alternatives;
        commandWordOf(s, &alternatives);
        for (const std::string& a : alternatives)
            if (upper(a[0] == '-' ? a.substr(1) : a) == word) return a;
    }
    return fallback;
}

// ---- the manual page ----

// A paragraph as roff: a line indented deeper than the paragraph's first line
// continues the line before it; the others start a line of their own.
void roffParagraph(std::string& out, const std::vector<std::string>& lines) {
    std::string text;
    unsigned base = 0;
    for (const std::string& line : lines) {
        if (blank(line)) continue;
        if (text.empty()) {
            base = indentOf(line);
        } else if (indentOf(line) <= base) {
            out += roff(text) + "\n.br\n";
            text.clear();
        }
        text += (text.empty() ? "" : " ") + collapse(line);
    }
    if (!text.empty()) out += roff(text) + "\n";
}

// Lines as roff: each its own output line; lines indented deeper than the
// first are set off by a relative indent.
void roffLines(std::string& out, const std::vector<std::string>& lines, bool firstBold) {
    unsigned base = 0;
    bool haveBase = false;
    bool inset = false;
    bool first = true;
    for (const std::string& line : lines) {
        if (blank(line)) continue;
        unsigned indent = indentOf(line);
        if (!haveBase) {
            base = indent;
            haveBase = true;
        }
        bool deeper = !first && !firstBold && indent > base;
        if (deeper && !inset) out += ".RS 4\n";
        if (!deeper && inset) out += ".RE\n";
        inset = deeper;
        std::string text = roff(line);
        if (first && firstBold && startsWith(text, kProgram + " ")) {
            text.insert(kProgram.size(), "\\fR");
            text.insert(0, "\\fB");
        }
        out += text + "\n.br\n";
        first = false;
    }
    if (inset) out += ".RE\n";
}

std::string commandsSection(const Usage& usage) {
    std::vector<std::string> order;
    std::map<std::string, std::vector<const UsageEntry*>> byWord;
    for (const UsageEntry& e : usage.entries) {
        if (!byWord.count(e.word)) order.push_back(e.word);
        byWord[e.word].push_back(&e);
    }
    std::string out;
    for (const std::string& word : order) {
        Topic topic = readTopic(word);
        out += ".SS \"" + roffArg(spellingOf(topic, word, byWord[word].front()->display)) + "\"\n";
        // Each syntax with a hanging indent: its continuation and any line it
        // wraps into stand under the command word.
        for (const UsageEntry* e : byWord[word]) {
            out += ".PP\n.RS 4\n.ti -4\n";
            roffLines(out, e->lines, true);
            out += ".RE\n";
        }
        out += ".PP\n";
        if (topic.description.empty()) {
            out += "See\n.BR \"" + kProgram + " \\-h " + roffArg(byWord[word].front()->display) + "\" .\n";
        } else {
            roffLines(out, topic.description, false);
        }
    }
    return out;
}

std::string notesSection(const Usage& usage) {
    // The global-option paragraphs repeat the head; they have a section of their own.
    std::string out;
    for (const std::vector<std::string>& para : usage.notes) {
        bool options = false;
        for (const std::string& line : para)
            if (line.find("[-Silent]") != std::string::npos || line.find("following options") != std::string::npos ||
                line.find("[-] is optional") != std::string::npos || collapse(line).rfind("N - ", 0) == 0)
                options = true;
        if (options || para.empty()) continue;
        out += ".PP\n";
        roffParagraph(out, para);
    }
    return out;
}

std::string headSection(const Usage& usage) {
    std::vector<std::string> lines;
    for (const std::string& line : usage.head)
        if (!blank(line) && line.find("following options") == std::string::npos) lines.push_back(line);
    std::string out = ".PP\n";
    roffLines(out, lines, false);
    return out;
}

std::string fwStatusSection() {
    std::vector<const FwErrorEntry*> rows;
    std::set<int> seen;
    for (const FwErrorEntry& row : g_fwErrorTableDisk)
        if (hasText(row.text) && seen.insert(row.code).second) rows.push_back(&row);
    std::sort(rows.begin(), rows.end(), [](const FwErrorEntry* a, const FwErrorEntry* b) { return a->code < b->code; });
    std::string out = ".PD 0\n";
    for (const FwErrorEntry* row : rows) {
        char head[64];
        snprintf(head, sizeof head, ".TP 12\n.B \"%d (0x%02X)\"\n", row->code, row->code);
        std::string text = row->text;
        for (char& c : text)
            if (c == '\n') c = ' ';
        out += head + roff(text) + "\n";
    }
    return out + ".PD\n";
}

std::string messageText(unsigned code) {
    for (unsigned i = 0; i < g_messageTableCount; ++i)
        if (g_messageTable[i].code == code) {
            std::string text = messageFormat(g_messageTable[i]);
            for (char& c : text)
                if (c == '\n' || c == '\r') c = ' ';
            return roffArg(text);
        }
    char why[64];
    snprintf(why, sizeof why, "message 0x%X is not in the catalogue", code);
    fail(why);
}

// "8.03.07 Mar 2, 2012" gives the version and the date 2012-03-02.
void versionAndDate(std::string* version, std::string* date) {
    std::string text = helptext::kVersionText;
    *version = text.substr(0, text.find(' '));
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char month[4] = {};
    int day = 0, year = 0;
    if (sscanf(text.c_str() + version->size(), " %3s %d, %d", month, &day, &year) != 3) fail("unexpected version text");
    for (int m = 0; m < 12; ++m)
        if (strcmp(months[m], month) == 0) {
            char buf[16];
            snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, m + 1, day);
            *date = buf;
            return;
        }
    fail("unexpected month in the version text");
}

std::string fillMan(const std::string& tmpl) {
    Usage usage = readUsage();
    std::string version, date;
    versionAndDate(&version, &date);
    std::string out;
    size_t at = 0;
    while (at < tmpl.size()) {
        size_t open = tmpl.find('@', at);
        if (open == std::string::npos) {
            out += tmpl.substr(at);
            break;
        }
        size_t close = tmpl.find('@', open + 1);
        if (close == std::string::npos) fail("unmatched @ in the template");
        out += tmpl.substr(at, open - at);
        std::string marker = tmpl.substr(open + 1, close - open - 1);
        if (marker == "VERSION") out += version;
        else if (marker == "DATE") out += date;
        else if (marker == "COMMANDS") out += commandsSection(usage);
        else if (marker == "USAGE_NOTES") out += notesSection(usage);
        else if (marker == "GLOBAL_OPTIONS") out += headSection(usage);
        else if (marker == "FW_STATUSES") out += fwStatusSection();
        else if (startsWith(marker, "MSG:"))
            out += messageText(static_cast<unsigned>(strtoul(marker.c_str() + 4, nullptr, 16)));
        else fail("unknown template marker @" + marker + "@");
        at = close + 1;
    }
    return out;
}

std::string join(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// Words for a single-quoted shell text (none of them holds a quote).
std::string shellQuoted(const std::string& s) {
    if (s.find('\'') != std::string::npos) fail("a completion word holds a quote: " + s);
    return "'" + s + "'";
}

// ---- the grammar ----

// The first option row of a word (option words are found in every context).
const Keyword* optionKeyword(const std::string& word) {
    std::string u = upper(word);
    for (const Keyword& k : kKeywords)
        if (k.context == 0xFFFF && u == upper(k.word)) return &k;
    return nullptr;
}

// The rules of the command grammar (cli/grammar.y.in): each nonterminal with its
// alternatives as lists of symbols. Actions, comments and %empty are left out,
// and so is every alternative whose action refuses the text (YYABORT). Each
// @ANY_ORDER(...)@ becomes a rule of its own, named "@" and its members, whose
// alternatives are every order of them, as the build writes it for bison.
using Alternative = std::vector<std::string>;
using Rules = std::map<std::string, std::vector<Alternative>>;

const std::string kRefused = "!";

Rules readGrammar(const std::string& text) {
    size_t at = text.find("\n%%");
    if (at == std::string::npos) fail("the grammar has no rules section");
    at += 3;
    size_t end = text.find("\n%%", at);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> symbols;  // identifiers and the marks ':', '|', ';', "!"
    Rules rules;
    for (size_t i = at; i < end;) {
        char c = text[i];
        if (text.compare(i, 2, "/*") == 0) {
            size_t close = text.find("*/", i + 2);
            if (close == std::string::npos) fail("unterminated comment in the grammar");
            i = close + 2;
        } else if (text.compare(i, 2, "//") == 0) {
            i = text.find('\n', i);
        } else if (c == '{') {
            size_t start = i;
            int depth = 0;
            do {
                if (text[i] == '{') ++depth;
                else if (text[i] == '}') --depth;
                ++i;
            } while (depth > 0 && i < end);
            if (text.substr(start, i - start).find("YYABORT") != std::string::npos) symbols.push_back(kRefused);
        } else if (c == ':' || c == '|' || c == ';') {
            symbols.emplace_back(1, c);
            ++i;
        } else if (isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '%') {
            size_t start = i++;
            while (i < end && (isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
            std::string word = text.substr(start, i - start);
            if (word == "ANY_ORDER") {
                size_t open = text.find('(', i), close = text.find(')', i);
                if (open == std::string::npos || close == std::string::npos || close < open)
                    fail("unterminated ANY_ORDER in the grammar");
                std::vector<std::string> members;
                std::stringstream names(text.substr(open + 1, close - open - 1));
                std::string name;
                while (names >> name) members.push_back(name);
                std::string group = "@" + join(members);
                std::sort(members.begin(), members.end());
                do {
                    rules[group].push_back(members);
                } while (std::next_permutation(members.begin(), members.end()));
                symbols.push_back(group);
                i = close + 1;
            } else if (word != "%empty") {
                symbols.push_back(word);
            }
        } else {
            ++i;  // blanks and the @ around @ANY_ORDER(...)@
        }
    }
    std::vector<Alternative>* current = nullptr;
    for (size_t i = 0; i < symbols.size(); ++i) {
        const std::string& s = symbols[i];
        if (i + 1 < symbols.size() && symbols[i + 1] == ":") {
            current = &rules[s];
            current->emplace_back();
            ++i;
        } else if (!current) {
            fail("grammar symbol outside a rule: " + s);
        } else if (s == "|") {
            current->emplace_back();
        } else if (s == ";") {
            current = nullptr;
        } else {
            current->back().push_back(s);
        }
    }
    for (auto& rule : rules) {
        std::vector<Alternative>& alts = rule.second;
        alts.erase(std::remove_if(alts.begin(), alts.end(),
                                  [](const Alternative& alt) {
                                      return std::find(alt.begin(), alt.end(), kRefused) != alt.end();
                                  }),
                   alts.end());
        if (alts.empty()) fail("the grammar rule " + rule.first + " accepts nothing");
    }
    if (!rules.count("clOption") || !rules.count("clPropOption")) fail("the grammar has no rule clOption");
    return rules;
}

// The option words (upper case) that give a grammar token, e.g. TOKEN_NOLOG gives
// NOLOG: the words whose first option row names the token (the first match wins).
std::vector<std::string> optionWordsOf(const std::string& symbol) {
    std::vector<std::string> words;
    if (!startsWith(symbol, "TOKEN_")) return words;
    for (const Keyword& k : kKeywords)
        if (k.context == 0xFFFF && symbol.compare(6, std::string::npos, k.token) == 0 && optionKeyword(k.word) == &k)
            words.push_back(upper(k.word));
    return words;
}

// The token sequences the grammar accepts, as a finite automaton: the rules are
// written in line (each use of a rule gets states of its own), a rule that
// recurses on its left (numberList: numberList TOKEN_NUMBER) repeats its tails,
// and no other recursion is taken.
struct Nfa {
    static constexpr int kEpsilon = -1;
    std::vector<std::vector<std::pair<int, int>>> edges;  // per state: (token id or kEpsilon, target)
    std::vector<std::string> tokens;                      // token id -> grammar symbol
    std::map<std::string, int> tokenIds;

    int state() {
        edges.emplace_back();
        return static_cast<int>(edges.size()) - 1;
    }
    int tokenId(const std::string& symbol) {
        auto found = tokenIds.find(symbol);
        if (found != tokenIds.end()) return found->second;
        tokens.push_back(symbol);
        return tokenIds[symbol] = static_cast<int>(tokens.size()) - 1;
    }
    void add(const Rules& rules, const std::string& symbol, int from, int to, std::vector<std::string>& open) {
        auto rule = rules.find(symbol);
        if (rule == rules.end()) {
            edges[from].emplace_back(tokenId(symbol), to);
            return;
        }
        if (std::find(open.begin(), open.end(), symbol) != open.end())
            fail("the grammar rule " + symbol + " recurses other than on its left");
        open.push_back(symbol);
        int tails = state();
        for (const Alternative& alt : rule->second) {
            bool left = !alt.empty() && alt.front() == symbol;
            int at = left ? tails : from;
            for (size_t i = left ? 1 : 0; i < alt.size(); ++i) {
                int next = state();
                add(rules, alt[i], at, next, open);
                at = next;
            }
            edges[at].emplace_back(kEpsilon, tails);
        }
        edges[tails].emplace_back(kEpsilon, to);
        open.pop_back();
    }
};

// A deterministic automaton: state 0 the start, each state's moves by token id.
struct Dfa {
    std::vector<std::map<int, int>> next;
    std::vector<bool> accepting;
};

Dfa determinize(const Nfa& nfa, int start, int final) {
    auto closure = [&](std::vector<int> states) {
        std::vector<int> pending = states;
        std::set<int> in(states.begin(), states.end());
        while (!pending.empty()) {
            int s = pending.back();
            pending.pop_back();
            for (const auto& e : nfa.edges[s])
                if (e.first == Nfa::kEpsilon && in.insert(e.second).second) pending.push_back(e.second);
        }
        return std::vector<int>(in.begin(), in.end());
    };
    Dfa dfa;
    std::map<std::vector<int>, int> ids;
    std::vector<std::vector<int>> sets;
    auto idOf = [&](const std::vector<int>& set) {
        auto found = ids.find(set);
        if (found != ids.end()) return found->second;
        int id = static_cast<int>(sets.size());
        ids[set] = id;
        sets.push_back(set);
        dfa.next.emplace_back();
        dfa.accepting.push_back(std::binary_search(set.begin(), set.end(), final));
        return id;
    };
    idOf(closure({start}));
    for (size_t d = 0; d < sets.size(); ++d) {
        std::map<int, std::vector<int>> moves;
        for (int s : sets[d])
            for (const auto& e : nfa.edges[s])
                if (e.first != Nfa::kEpsilon) moves[e.first].push_back(e.second);
        for (const auto& m : moves) {
            int target = idOf(closure(m.second));
            dfa.next[d][m.first] = target;
        }
    }
    return dfa;
}

// The smallest automaton that accepts the same: states merged while they agree
// on acceptance and on the class of every move; the start stays state 0.
Dfa minimize(const Dfa& dfa) {
    size_t n = dfa.next.size();
    std::vector<int> cls(n);
    for (size_t s = 0; s < n; ++s) cls[s] = dfa.accepting[s] ? 1 : 0;
    size_t count = 0;
    while (true) {
        std::map<std::pair<int, std::vector<std::pair<int, int>>>, int> signatures;
        std::vector<int> refined(n);
        for (size_t s = 0; s < n; ++s) {
            std::vector<std::pair<int, int>> moves;
            for (const auto& m : dfa.next[s]) moves.emplace_back(m.first, cls[m.second]);
            auto key = std::make_pair(cls[s], moves);
            auto found = signatures.find(key);
            refined[s] = found != signatures.end() ? found->second
                                                   : (signatures[key] = static_cast<int>(signatures.size()));
        }
        cls.swap(refined);
        if (signatures.size() == count) break;
        count = signatures.size();
    }
    // Numbered in the order first reached from the start.
    std::vector<int> number(count, -1);
    std::vector<size_t> order;
    Dfa out;
    number[cls[0]] = 0;
    order.push_back(0);
    for (size_t i = 0; i < order.size(); ++i)
        for (const auto& m : dfa.next[order[i]])
            if (number[cls[m.second]] < 0) {
                number[cls[m.second]] = static_cast<int>(order.size());
                order.push_back(m.second);
            }
    out.next.resize(order.size());
    out.accepting.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        out.accepting[i] = dfa.accepting[order[i]];
        for (const auto& m : dfa.next[order[i]]) out.next[i][m.first] = number[cls[m.second]];
    }
    return out;
}

// ---- the completion ----

bool isPlaceholderChar(char c) { return strchr("XYNMABxn0123456789", c) != nullptr; }

// The option words of syntax lines that the keyword table knows, spelled as
// written. A word with a placeholder tail (-rX, -szXXX, -Lx, -ArrayN) gives
// its keyword stem, marked with a trailing '#' (its value follows without a blank).
void optionWords(const std::string& line, std::vector<std::string>& out, std::set<std::string>& seen) {
    size_t i = 0;
    while (i < line.size()) {
        size_t start = i;
        bool dash = line[i] == '-';
        if (dash) ++i;
        if (i >= line.size() || !isalpha(static_cast<unsigned char>(line[i])) ||
            (start > 0 && isalnum(static_cast<unsigned char>(line[start - 1])))) {
            i = start + 1;
            continue;
        }
        size_t end = i;
        while (end < line.size() && isalnum(static_cast<unsigned char>(line[end]))) ++end;
        std::string word = line.substr(i, end - i);
        i = end;
        std::string candidate;
        const Keyword* k = optionKeyword(word);
        if (k) {
            candidate = (dash ? "-" : "") + word;
        } else {
            std::string stem = word;
            while (!stem.empty() && isPlaceholderChar(stem.back())) stem.pop_back();
            if (stem.empty() || stem == word || !(k = optionKeyword(stem))) continue;
            candidate = (dash ? "-" : "") + stem + "#";
        }
        // Adapter numbers are offered without asking the controllers (that
        // would cost a firmware run at every tab): -a0 to -a9 and -aALL.
        std::string token = k->token;
        if (token == "ADAPTER" || token == "ALL_ADAPTER") {
            if (!seen.insert("A").second) continue;
            for (char n = '0'; n <= '9'; ++n) out.push_back(std::string("-a") + n);
            out.push_back("-aALL");
            continue;
        }
        if (token == "ALL_LOGICAL_DRIVE") candidate = "-LALL";
        // The tool ignores case and one leading '-': so does the comparison.
        std::string key = upper(candidate);
        if (key[0] == '-') key.erase(0, 1);
        if (key.back() == '#') key.pop_back();
        if (seen.insert(key).second) out.push_back(candidate);
    }
}

// A usage line that is syntax rather than a note under it.
bool isSyntaxLine(const std::string& line) {
    std::string s = collapse(line);
    return !s.empty() && strchr("|-[{", s[0]) != nullptr;
}

// The spelling of each option word that a roff page writes as "\-Word" (upper
// case -> as written, the first one found).
std::map<std::string, std::string> pageSpellings(const std::string& page) {
    std::map<std::string, std::string> spelled;
    for (size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at + 2)) {
        size_t end = at + 2;
        while (end < page.size() && isalnum(static_cast<unsigned char>(page[end]))) ++end;
        if (end > at + 2)
            spelled.emplace(upper(page.substr(at + 2, end - at - 2)), "-" + page.substr(at + 2, end - at - 2));
    }
    return spelled;
}

// roff input text as plain text: font changes and break points dropped,
// minus signs as '-'.
std::string unroff(const std::string& line) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 >= line.size()) {
            out += line[i];
        } else if (line[i + 1] == 'f' && i + 2 < line.size()) {
            i += 2;
        } else if (line[i + 1] == '-') {
            out += '-';
            ++i;
        } else if (line[i + 1] == ':' || line[i + 1] == '&') {
            ++i;
        } else {
            out += line[i];
        }
    }
    return out;
}

// The commands Tarnix(8) describes by hand, in its template: those the tool
// takes without a usage line or a help topic. Each is a subsection headed by
// the command word, with its syntax lines written as the generated ones are
// ("\fBTarnix\fR ..."). The usage is the tool's own text, so these commands
// reach the completion only from here.
std::vector<UsageEntry> pageEntries(const std::string& page) {
    std::vector<UsageEntry> entries;
    std::stringstream lines(page);
    std::string line;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (startsWith(line, ".SH")) {
            inside = false;
        } else if (startsWith(line, ".SS \"")) {
            std::string heading = unroff(line.substr(5, line.rfind('"') - 5));
            inside = startsWith(heading, "-");
            if (!inside) continue;
            UsageEntry e;
            e.display = heading;
            e.word = upper(heading.substr(1));
            bool known = false;
            for (const Keyword& k : kKeywords)
                if (k.context == 0 && upper(k.word) == e.word) known = true;
            if (!known) fail("Tarnix.8 describes " + heading + ", which is no command word");
            entries.push_back(e);
        } else if (inside && startsWith(line, "\\fB" + kProgram + "\\fR ")) {
            entries.back().lines.push_back(collapse(unroff(line)));
        }
    }
    for (const UsageEntry& e : entries)
        if (e.lines.empty()) fail("Tarnix.8 gives no syntax line for " + e.display);
    return entries;
}

std::string fillCompletion(const std::string& tmpl, const std::string& grammarText, const std::string& page) {
    Usage usage = readUsage();
    Rules rules = readGrammar(grammarText);

    // Command words: every command keyword that the usage, a help topic or the
    // page's own subsections document, in the documentation's spelling.
    std::map<std::string, std::string> spelling;  // upper-case word -> spelling
    std::map<std::string, std::vector<std::string>> options;
    std::map<std::string, std::set<std::string>> seen;
    // The page's own commands have no help topic: "-h" is not offered them.
    std::set<std::string> withoutHelp;
    for (const UsageEntry& e : pageEntries(page)) {
        withoutHelp.insert(e.word);
        usage.entries.push_back(e);
    }
    for (const UsageEntry& e : usage.entries) {
        std::vector<std::string> alternatives;
        commandWordOf(collapse(e.lines.front()), &alternatives);
        for (const std::string& a : alternatives)
            if (a[0] == '-') spelling.emplace(upper(a.substr(1)), a);
        optionWords(e.lines.front().substr(kEntryStart.size()), options[e.word], seen[e.word]);
        for (size_t i = 1; i < e.lines.size(); ++i)
            if (isSyntaxLine(e.lines[i])) optionWords(e.lines[i], options[e.word], seen[e.word]);
    }
    std::vector<std::string> commands, helpCommands;
    std::set<std::string> listed;
    std::string cases;
    for (const Keyword& k : kKeywords) {
        if (k.context != 0) continue;
        std::string word = upper(k.word);
        if (!isalpha(static_cast<unsigned char>(word[0])) || !listed.insert(word).second) continue;
        Topic topic = readTopic(word);
        bool documented = spelling.count(word) || helptext::findTopic(word.c_str(), kOem);
        if (!documented) continue;
        std::string spelled = spellingOf(topic, word, spelling.count(word) ? spelling[word] : "-" + word);
        commands.push_back(spelled);
        if (!withoutHelp.count(word)) helpCommands.push_back(spelled);
        for (const std::string& line : topic.syntax) {
            std::string s = collapse(line);
            optionWords(startsWith(s, kEntryStart) ? s.substr(kEntryStart.size()) : s, options[word], seen[word]);
        }
        // The command word itself is not one of its options.
        std::vector<std::string>& own = options[word];
        own.erase(std::remove_if(own.begin(), own.end(),
                                 [&](const std::string& w) { return upper(w) == upper(spelled); }),
                  own.end());
        if (!own.empty()) cases += "    " + word + ") REPLY=" + shellQuoted(join(own)) + " ;;\n";
    }

    // Global options: every word that starts one of the grammar's global
    // options, spelled as the usage's note about them spells it, else as
    // Tarnix(8) does; in the grammar's order.
    std::vector<std::string> usageGlobals;
    std::set<std::string> usageSeen;
    for (const std::string& line : usage.head)
        if (line.find("[-") != std::string::npos) optionWords(line, usageGlobals, usageSeen);
    std::map<std::string, std::string> globalSpelling = pageSpellings(page);
    for (std::string g : usageGlobals) {
        if (!g.empty() && g.back() == '#') g.pop_back();  // -page[N]: -page alone is valid
        globalSpelling[upper(g[0] == '-' ? g.substr(1) : g)] = g;
    }
    std::vector<std::string> globals;
    for (const std::string& member : rules.at("clPropOption").front())
        for (const Alternative& alt : rules.at(member))
            for (const std::string& w : alt.empty() ? std::vector<std::string>() : optionWordsOf(alt.front())) {
                if (!globalSpelling.count(w)) fail("neither the usage nor the page spells the global option " + w);
                if (std::find(globals.begin(), globals.end(), globalSpelling[w]) == globals.end())
                    globals.push_back(globalSpelling[w]);
            }

    // The grammar as an automaton over token numbers.
    Nfa nfa;
    int start = nfa.state(), final = nfa.state();
    std::vector<std::string> open;
    nfa.add(rules, "clOption", start, final, open);
    Dfa dfa = minimize(determinize(nfa, start, final));

    // The tokens the words give: option words, command words, and the values
    // the scanner makes of numbers, lists and texts.
    auto tokenEntries = [&](int context) {
        std::string out;
        std::set<std::string> done;
        for (const Keyword& k : kKeywords) {
            std::string word = upper(k.word);
            if (k.context != context || !done.insert(word).second) continue;
            auto id = nfa.tokenIds.find(std::string("TOKEN_") + k.token);
            if (id == nfa.tokenIds.end() || !isalpha(static_cast<unsigned char>(word[0]))) continue;
            out += " [" + word + "]=" + std::to_string(id->second);
        }
        return out;
    };
    std::string values;
    static const std::pair<const char*, const char*> kValues[] = {{"number", "TOKEN_NUMBER"},
                                                                  {"decimal", "TOKEN_DEC_NUMBER"},
                                                                  {"percent", "TOKEN_PERCENT"},
                                                                  {"drives", "TOKEN_CHANNEL_TARGET_LIST"},
                                                                  {"ids", "TOKEN_ENCDEVID_LIST"},
                                                                  {"text", "TOKEN_ALPHANUM_CONSTANT"}};
    for (const auto& v : kValues) {
        auto id = nfa.tokenIds.find(v.second);
        if (id != nfa.tokenIds.end()) values += " [" + std::string(v.first) + "]=" + std::to_string(id->second);
    }
    std::string moves;
    size_t count = 0;
    for (size_t s = 0; s < dfa.next.size(); ++s)
        for (const auto& m : dfa.next[s]) {
            moves += (count++ % 8 == 0 ? "\n   " : "") + std::string(" [") + std::to_string(s) + " " +
                     std::to_string(m.first) + "]=" + std::to_string(m.second);
        }

    // Words whose value follows as the next word and is a file name.
    std::vector<std::string> fileWords;
    for (const Keyword& k : kKeywords) {
        std::string token = k.token;
        if (k.context == 0xFFFF && k.next == 2 &&
            (token == "FILE" || token == "SET_LOG_FILE_NAME" || token == "APP_LOG_FILE_NAME"))
            fileWords.push_back(upper(k.word));
    }

    std::string data;
    data += "_tarnix_commands=" + shellQuoted(join(commands)) + "\n";
    data += "_tarnix_help_commands=" + shellQuoted(join(helpCommands)) + "\n";
    data += "_tarnix_globals=" + shellQuoted(join(globals)) + "\n";
    data += "_tarnix_file_words=" + shellQuoted(" " + join(fileWords) + " ") + "\n";
    data +=
        "\n# The options of each command (upper-case command word); a trailing '#' marks\n"
        "# a stem whose value follows without a blank.\n";
    data += "_tarnix_options() {\n    REPLY=\n    case $1 in\n" + cases + "    esac\n}\n";
    data +=
        "\n# The grammar as an automaton: the token number of each command word and\n"
        "# each option word (upper case) and of the values (lower case), and the\n"
        "# state after each token (\"STATE TOKEN\"); state 0 is the start.\n";
    data += "declare -gA _tarnix_command_token=(" + tokenEntries(0) + " )\n";
    data += "declare -gA _tarnix_token=(" + tokenEntries(0xFFFF) + values + " )\n";
    data += "declare -gA _tarnix_next=(" + moves + "\n)\n";

    std::string out = tmpl;
    size_t at = out.find("@DATA@\n");
    if (at == std::string::npos) fail("no @DATA@ line in the completion template");
    out.replace(at, 7, data);
    return out;
}

std::string readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(std::string("cannot read ") + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const char* path, const std::string& text) {
    std::string tmp = std::string(path) + ".tmp";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f) fail(std::string("cannot write ") + tmp);
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = fclose(f) == 0 && ok;
    if (!ok || rename(tmp.c_str(), path) != 0) fail(std::string("cannot write ") + path);
}

}  // namespace

int main(int argc, char** argv) {
    std::string what = argc > 1 ? argv[1] : "";
    if (!((what == "man" && argc == 4) || (what == "completion" && argc == 6)))
        fail("usage: tarnix_docgen man TEMPLATE OUTPUT | completion TEMPLATE OUTPUT GRAMMAR PAGE");
    std::string tmpl = readFile(argv[2]);
    if (what == "man") writeFile(argv[3], fillMan(tmpl));
    else if (what == "completion") writeFile(argv[3], fillCompletion(tmpl, readFile(argv[4]), readFile(argv[5])));
    else fail("unknown output " + what);
    return 0;
}
