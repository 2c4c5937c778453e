// Appends formatted text to a fixed buffer, cutting what does not fit.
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
        if (!strchr(fmt, '%')) {
            // Plain text: copied as the formatter would, without it.
            size_t n = strlen(fmt), room = cap_ - len_ - 1;
            if (n > room) n = room;
            memcpy(buf_ + len_, fmt, n);
            len_ += n;
            buf_[len_] = '\0';
            return;
        }
        va_list ap;
        va_start(ap, fmt);
        int n = vsnprintf(buf_ + len_, cap_ - len_, fmt, ap);
        va_end(ap);
        if (n < 0) return;
        len_ += static_cast<size_t>(n);
        if (len_ > cap_ - 1) len_ = cap_ - 1;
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
    char* buf_;
    size_t cap_;
    size_t len_;
};
