// String class and the program's global allocation operators.
#include "util/CppStr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Stops the program on a caller error, naming the failed condition.
[[noreturn]] void failCheck(const char* cond, const char* func, int line) {
    // Output still buffered on stdout would otherwise be lost, as abort need not flush it.
    fflush(stdout);
    fprintf(stderr, "ZeqUtil/CppStr:%d: %s: Assertion `%s' failed.\n", line, func, cond);
    abort();
}

void* allocOrNull(std::size_t size) {
    // malloc(0) may return null, which would be taken for exhausted memory, so an empty request
    // asks for one byte.
    void* p = malloc(size ? size : 1);
    if (p == nullptr) {
        printf("!!! SYSTEM IS OUT OF MEMORY !!!\n");
    }
    return p;
}

// The throwing forms promise a valid pointer: after the message the program stops.
void* allocOrStop(std::size_t size) {
    void* p = allocOrNull(size);
    if (p == nullptr) {
        // The message was written with printf and may still sit in the buffer when abort ends the
        // program.
        fflush(stdout);
        abort();
    }
    return p;
}

// Goes through the replaced operator new[] below, so the result is never null and callers don't
// test it. Release it with delete[].
char* newBuffer(int size) { return new char[size]; }

}  // namespace

// All these forms must stay on malloc and free together, since memory from one of the new forms
// may reach any matching delete. No bad_alloc is thrown: the plain forms stop the program, the
// nothrow ones return null after the message.
void* operator new(std::size_t size) { return allocOrStop(size); }
void* operator new[](std::size_t size) { return allocOrStop(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocOrNull(size); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, std::size_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t) noexcept { free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }

// Even the empty text owns one byte for its terminator, so c_str can be used at once.
apstring::apstring() : myLength(0), myCapacity(1), myCstring(newBuffer(1)) { myCstring[0] = '\0'; }

apstring::apstring(const char* s) {
    if (s == nullptr) {
        failCheck("s != 0", "apstring::apstring(const char*)", 46);
    }
    myLength = static_cast<int>(strlen(s));
    myCapacity = myLength + 1;
    myCstring = newBuffer(myCapacity);
    memcpy(myCstring, s, myCapacity);
}

// Sizes the buffer by the length and not by the source's capacity, so spare room is not copied: a
// 3-character text in a 10-byte buffer gives a copy with capacity 4.
apstring::apstring(const apstring& other)
    : myLength(other.myLength), myCapacity(other.myLength + 1), myCstring(newBuffer(other.myLength + 1)) {
    memcpy(myCstring, other.myCstring, myLength + 1);
}

apstring::~apstring() { delete[] myCstring; }

string::~string() {}

char& apstring::operator[](int k) {
    // The terminator is out of range too: k equal to the length stops the program.
    if (k < 0 || k >= myLength) {
        failCheck("0 <= k && k < myLength", "char& apstring::operator[](int)", 186);
    }
    return myCstring[k];
}

char apstring::operator[](int k) const {
    if (k < 0 || k >= myLength) {
        failCheck("0 <= k && k < myLength", "char& apstring::operator[](int)", 186);
    }
    return myCstring[k];
}

const apstring& apstring::operator=(const apstring& other) {
    if (this == &other) {
        return *this;
    }
    // A buffer that is large enough is reused, so capacity may stay above length + 1 after a
    // shorter text is assigned.
    if (myCapacity < other.myLength + 1) {
        delete[] myCstring;
        myCapacity = other.myLength + 1;
        myCstring = newBuffer(myCapacity);
    }
    myLength = other.myLength;
    memcpy(myCstring, other.myCstring, myLength + 1);
    return *this;
}

const apstring& apstring::operator=(char c) {
    if (myCapacity <= 1) {
        delete[] myCstring;
        myCapacity = 2;
        myCstring = newBuffer(2);
    }
    myLength = 1;
    myCstring[0] = c;
    myCstring[1] = '\0';
    return *this;
}

const apstring& apstring::operator+=(const apstring& other) {
    apstring copy(other);  // appending a text to itself doubles it
    int newLength = myLength + copy.myLength;
    // The terminator needs a byte as well, hence >=. "abc" with capacity 4 plus "de" gives length
    // 5, so a 6-byte buffer replaces the old one.
    if (newLength >= myCapacity) {
        char* buf = newBuffer(newLength + 1);
        memcpy(buf, myCstring, myLength);
        delete[] myCstring;
        myCstring = buf;
        myCapacity = newLength + 1;
    }
    memcpy(myCstring + myLength, copy.myCstring, copy.myLength + 1);
    myLength = newLength;
    return *this;
}

const apstring& apstring::operator+=(char c) {
    int newLength = myLength + 1;
    // Growth is exact, with no reserve: once the buffer is full, every further character appended
    // allocates and copies again.
    if (newLength >= myCapacity) {
        char* buf = newBuffer(newLength + 1);
        memcpy(buf, myCstring, myLength);
        delete[] myCstring;
        myCstring = buf;
        myCapacity = newLength + 1;
    }
    myCstring[myLength] = c;
    myCstring[newLength] = '\0';
    myLength = newLength;
    return *this;
}

string apstring::substr(int pos, int len) const {
    // A negative start moves to 0 without shortening len: substr(-2, 3) of "abcdef" is "abc".
    if (pos < 0) {
        pos = 0;
    }
    string result;
    if (pos >= myLength) {
        return result;
    }
    // Index of the last character wanted, cut to the end of the text. For "hello", pos 3 and len
    // 10 give 12, cut to 4, so n is 2 and the result "lo". A len of zero or less leaves n at most
    // 0 and the result empty.
    long last = static_cast<long>(pos) + len - 1;
    if (last > myLength - 1) {
        last = myLength - 1;
    }
    int n = static_cast<int>(last - pos + 1);
    if (n > 0) {
        char* buf = newBuffer(n + 1);
        memcpy(buf, myCstring + pos, n);
        buf[n] = '\0';
        result = string(buf);
        delete[] buf;
    }
    return result;
}

int apstring::find(const apstring& pattern) const {
    int plen = pattern.myLength;
    // A pattern longer than the text makes the bound negative and gives -1; an empty pattern
    // matches at 0, even in an empty text.
    for (int i = 0; i <= myLength - plen; ++i) {
        if (memcmp(myCstring + i, pattern.myCstring, plen) == 0) {
            return i;
        }
    }
    return -1;
}

int apstring::find(char c) const {
    for (int i = 0; i < myLength; ++i) {
        if (myCstring[i] == c) {
            return i;
        }
    }
    return -1;
}

void apstring::copyTo(char* dst, int n, char fill) const {
    // A text that is too short leaves dst untouched, without even a terminator, so the caller must
    // have set it beforehand.
    if (myLength < n) {
        return;
    }
    memset(dst, fill, n);
    memcpy(dst, myCstring, n);
    dst[n] = '\0';
}

// The comparisons stop at the first NUL, whereas find and the copies go by the stored length.
bool operator==(const apstring& a, const apstring& b) { return strcmp(a.c_str(), b.c_str()) == 0; }
bool operator!=(const apstring& a, const apstring& b) { return !(a == b); }
bool operator<(const apstring& a, const apstring& b) { return strcmp(a.c_str(), b.c_str()) < 0; }
bool operator<=(const apstring& a, const apstring& b) { return a < b || a == b; }

string operator+(const apstring& a, const apstring& b) {
    string result(a);
    result += b;
    return result;
}

string recordText(const uint8_t* p, size_t width) {
    char buf[128];
    size_t n = 0;
    // The width is tested before p[n] is read, so a field filled to its end without a NUL is not
    // read past.
    while (n < width && n + 1 < sizeof buf && p[n]) {
        buf[n] = static_cast<char>(p[n]);
        ++n;
    }
    buf[n] = '\0';
    return string(buf);
}
