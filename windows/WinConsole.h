// Console keyboard of the Windows build.
#pragma once
#include "util/Keyboard.h"

class OsKeyboard : public Keyboard {
public:
    static OsKeyboard* getInstance();
    int getKey() override;
};
