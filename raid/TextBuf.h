// Appends formatted text to a fixed buffer, cutting what does not fit.
// The common conversions are written directly (the formatter is the most
// costly step of a drive's text); the rest go to vsnprintf.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

class TextBuf {
public:
    TextBuf(char* buf, size_t cap) : buf_(buf), cap_(cap), len_(0) {
        if (cap_) buf_[0] = '\0';
    }
    void add(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        if (len_ + 1 >= cap_) return;
        va_list ap, again;
        va_start(ap, fmt);
        va_copy(again, ap);
        const size_t start = len_;
        if (!addPlain(fmt, ap)) {
            // A conversion it does not write: the formatter writes all of it.
            len_ = start;
            buf_[len_] = '\0';
            int n = vsnprintf(buf_ + len_, cap_ - len_, fmt, again);
            if (n >= 0) {
                len_ += static_cast<size_t>(n);
                if (len_ > cap_ - 1) len_ = cap_ - 1;
            }
        }
        va_end(again);
        va_end(ap);
    }
    void addChar(char c) {
        if (len_ + 1 >= cap_) return;
        buf_[len_++] = c;
        buf_[len_] = '\0';
    }
    // Record characters one by one; a non-printable one as a blank when asked.
    void addChars(const uint8_t* p, size_t n, bool blankUnprintable) {
        for (size_t i = 0; i < n; ++i) {
            uint8_t c = p[i];
            if (blankUnprintable && (c < 0x20 || c > 0x7E)) c = ' ';
            if (c == 0) continue;  // a terminator would end the text here
            addChar(static_cast<char>(c));
        }
    }
    // Replaces the last character written.
    void replaceLast(char c) {
        if (len_) buf_[len_ - 1] = c;
    }
    void clear() {
        len_ = 0;
        if (cap_) buf_[0] = '\0';
    }

private:
    void addRaw(const char* p, size_t n) {
        size_t room = cap_ - len_ - 1;
        if (n > room) n = room;
        memcpy(buf_ + len_, p, n);
        len_ += n;
        buf_[len_] = '\0';
    }
    void addNumber(unsigned long long v, bool negative, unsigned base, bool upper) {
        char digits[24];
        char* p = digits + sizeof digits;
        const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        do {
            *--p = set[v % base];
            v /= base;
        } while (v);
        if (negative) *--p = '-';
        addRaw(p, static_cast<size_t>(digits + sizeof digits - p));
    }
    // Writes %%, %c, %s, %d, %i, %u, %x and %X (with l or ll, without flags,
    // width or precision) as the formatter would; false, at the first other
    // conversion, when the formatter must write the text.
    bool addPlain(const char* f, va_list ap) {
        while (*f && len_ + 1 < cap_) {
            const char* pct = strchr(f, '%');
            if (!pct) {
                addRaw(f, strlen(f));
                break;
            }
            if (pct != f) addRaw(f, static_cast<size_t>(pct - f));
            f = pct + 1;
            int longs = 0;
            while (*f == 'l' && longs < 2) ++longs, ++f;
            const char c = *f++;
            if (c == '%' && !longs) {
                addRaw("%", 1);
            } else if (c == 'c' && !longs) {
                char ch = static_cast<char>(va_arg(ap, int));
                addRaw(&ch, 1);
            } else if (c == 's' && !longs) {
                const char* t = va_arg(ap, const char*);
                if (!t) t = "(null)";
                addRaw(t, strlen(t));
            } else if (c == 'd' || c == 'i') {
                long long v = longs == 2 ? va_arg(ap, long long) : longs ? va_arg(ap, long) : va_arg(ap, int);
                unsigned long long mag = v < 0 ? 0ull - static_cast<unsigned long long>(v)
                                               : static_cast<unsigned long long>(v);
                addNumber(mag, v < 0, 10, false);
            } else if (c == 'u' || c == 'x' || c == 'X') {
                unsigned long long v = longs == 2 ? va_arg(ap, unsigned long long)
                                       : longs    ? va_arg(ap, unsigned long)
                                                  : va_arg(ap, unsigned);
                addNumber(v, false, c == 'u' ? 10 : 16, c == 'X');
            } else {
                return false;
            }
        }
        return true;
    }

    char* buf_;
    size_t cap_;
    size_t len_;
};
