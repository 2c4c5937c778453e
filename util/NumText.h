// Number and size texts, size options in sectors, hexadecimal and enclosure id
// texts, comment cutting, and the drive address record of drive lists.
#pragma once

// Decimal digits of value; buf holds at least 11 bytes. Returns 0.
int uintToDecimal(unsigned int value, char* buf);
// value / 1024 with up to three truncated decimals and a trailing blank
// (value below 1,048,576). Returns 0.
int formatKbFraction(unsigned long long value, char* buf);
// A size in kilobytes with its unit, e.g. "512 KB" or "1.5 MB"; buf holds at
// least 12 bytes. Returns 0.
int formatKbSize(unsigned long long sizeKb, char* buf);
// The leading decimal integer of text (blanks and a sign allowed) as the C
// library's atoi reads it where long has 32 bits: a value beyond the int range
// gives INT_MAX or INT_MIN, never a wrapped number.
int decimalToInt(const char* text);
// Integer part and thousandths of an option value such as "1.5"; the thousandths
// are left as they were when the text has no ".". Returns 0.
int parseDecimalNumber(const char* text, long long* integerPart, unsigned int* thousandths);

// Units of sizeToSectors.
enum { SizeUnitMB = 0, SizeUnitGB = 1, SizeUnitTB = 2 };
// Sectors of 512 bytes for a size in the unit; the thousandths count when
// fractionFlag is 1. Any other unit leaves *sectors unchanged. Returns 0.
int sizeToSectors(unsigned short unit, long long integerPart, unsigned int thousandths, unsigned char fractionFlag,
                  unsigned long long* sectors);

// The value of hexadecimal text: leading blanks and "0x" skipped, stops at the
// first character that is not a hexadecimal digit.
unsigned long long parseHex64(const char* text);
// Ends the text at its first '#'.
void stripComment(char* text);
// "N/A" for 0xFFFF, else the id in decimal; one static buffer, overwritten by the
// next call.
const char* formatEnclosureId(unsigned short enclosureId);

// One drive address of a drive list.
class PdIdListObject {
public:
    PdIdListObject(unsigned short enclosureId, unsigned char slot, int extra1 = -1, int extra2 = -1)
        : enclosureId_(enclosureId), slot_(slot), extra1_(extra1), extra2_(extra2) {}
    virtual ~PdIdListObject() {}
    unsigned short getEnclosureId() const { return enclosureId_; }
    unsigned char getSlot() const { return slot_; }

protected:
    unsigned short enclosureId_;
    unsigned char slot_;
    int extra1_;
    int extra2_;
};
