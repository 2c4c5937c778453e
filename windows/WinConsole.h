// Console keyboard of the Windows build.
#pragma once
#include "Keyboard.h"

class OsKeyboard : public Keyboard {
public:
    static OsKeyboard* getInstance();
    int getKey() override;
};
