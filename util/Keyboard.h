// The process-wide key reader.
#pragma once

class Keyboard {
public:
    static Keyboard* getInstance();
    // A build's own keyboard (a static registration); none: standard input.
    static void registerPlatform(Keyboard* (*getter)());
    // Waits for one key and returns its character code, or EOF when input has ended.
    virtual int getKey() = 0;
    virtual ~Keyboard() {}
};

// Reads one key from standard input without line buffering; when standard input
// is not a terminal it reads one byte as it comes.
class LinuxKeyboard : public Keyboard {
public:
    int getKey() override;
};
