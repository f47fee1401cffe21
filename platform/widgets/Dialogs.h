#pragma once

#include "base/Types.h"

// Asks the question in a modal box with Yes and No buttons, Yes the default;
// true when Yes was chosen. The box's title is the application's.
bool ConfirmDlg(const String& question);
