// The tool's own string class and the replaced global allocation operators.
#pragma once

#include <cstddef>
#include <cstdint>

class string;

// A text with an exact-size owned buffer: length, capacity (terminator included)
// and the characters. The buffer is never null after construction.
class apstring {
public:
    apstring();
    apstring(const char* s);
    apstring(const apstring& other);
    virtual ~apstring();

    int length() const { return myLength; }
    int capacity() const { return myCapacity; }
    const char* c_str() const { return myCstring; }

    char& operator[](int k);
    char operator[](int k) const;

    const apstring& operator=(const apstring& other);
    const apstring& operator=(char c);
    const apstring& operator+=(const apstring& other);
    const apstring& operator+=(char c);

    string substr(int pos, int len) const;
    int find(const apstring& pattern) const;
    int find(char c) const;

    // dst holds n + 1 bytes; filled only when the text has at least n characters.
    void copyTo(char* dst, int n, char fill) const;

protected:
    int myLength;
    int myCapacity;
    char* myCstring;
};

bool operator==(const apstring& a, const apstring& b);
bool operator!=(const apstring& a, const apstring& b);
bool operator<(const apstring& a, const apstring& b);
bool operator<=(const apstring& a, const apstring& b);

// Same layout as apstring; the type texts are returned as.
class string : public apstring {
public:
    string() {}
    string(const char* s) : apstring(s) {}
    string(const apstring& other) : apstring(other) {}
    string(const string& other) : apstring(other) {}
    ~string() override;
    string& operator=(const apstring& other) {
        apstring::operator=(other);
        return *this;
    }
    string& operator=(const string& other) {
        apstring::operator=(other);
        return *this;
    }
    string& operator=(const char* s) {
        apstring::operator=(apstring(s));
        return *this;
    }
    string& operator=(char c) {
        apstring::operator=(c);
        return *this;
    }
};

string operator+(const apstring& a, const apstring& b);

// A fixed-width text field of a firmware record, up to its first NUL and never beyond
// `width` (nor beyond 127 characters).
string recordText(const uint8_t* p, size_t width);
