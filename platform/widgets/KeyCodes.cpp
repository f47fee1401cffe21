/*
 * Translates key codes both ways between Qt and the virtual keys: letters and digits keep their
 * value, and every other key is looked up in one table of named pairs.
 */
#include "widgets/KeyCodes.h"

#include <Qt>

namespace {

struct TKeyPair {
    WORD Virtual;
    Qt::Key Qt;
};

// Both Return and Enter read as VK_RETURN; going back, the first matching pair wins, so VK_RETURN
// gives Qt::Key_Return.
constexpr TKeyPair Named[] = {
    {VK_RETURN, Qt::Key_Return}, {VK_RETURN, Qt::Key_Enter},  {VK_ESCAPE, Qt::Key_Escape}, {VK_SPACE, Qt::Key_Space},
    {VK_PRIOR, Qt::Key_PageUp},  {VK_NEXT, Qt::Key_PageDown}, {VK_END, Qt::Key_End},       {VK_HOME, Qt::Key_Home},
    {VK_LEFT, Qt::Key_Left},     {VK_UP, Qt::Key_Up},         {VK_RIGHT, Qt::Key_Right},   {VK_DOWN, Qt::Key_Down},
    {VK_DELETE, Qt::Key_Delete},
};

// Qt's codes of letters and digits are their upper-case characters, as the
// virtual keys'.
bool IsLetterOrDigit(int code) { return (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'); }

}  // namespace

bool VirtualKeyOf(int qtKey, WORD& key)
{
    // Checked before the table, which holds no letters or digits.
    if (IsLetterOrDigit(qtKey)) {
        key = static_cast<WORD>(qtKey);
        return true;
    }
    for (const TKeyPair& pair : Named)
        if (pair.Qt == qtKey) {
            key = pair.Virtual;
            return true;
        }
    return false;
}

int QtKeyOf(WORD key)
{
    if (IsLetterOrDigit(key)) return key;
    for (const TKeyPair& pair : Named)
        if (pair.Virtual == key) return pair.Qt;
    return 0;
}
