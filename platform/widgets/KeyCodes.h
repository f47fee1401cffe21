#pragma once

#include "widgets/Keys.h"

// For the widgets library's own .cpp files: between Qt's key codes and the
// virtual keys, false, or 0, for a key the program does not know.
bool VirtualKeyOf(int qtKey, WORD& key);
int QtKeyOf(WORD key);
