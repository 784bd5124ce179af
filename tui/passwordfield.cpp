// The secret field: stars for the text, and the record of whether it was edited.
#include "tui/passwordfield.h"

#include <algorithm>

#include "platform/screen.h"
#include "tui/dialog.h"

namespace quirls {

namespace {

constexpr std::uint8_t InputAttr = 0x07;

bool IsCtrl(const KeyText& key, char letter) { return key.size() == 1 && key[0] == letter - '@'; }

}  // namespace

void PasswordField::Draw() {
    HideCursor();
    // The field holds no more than it shows: a secret is never longer than its field.
    const int len = std::min(static_cast<int>(variable_->size()), maxLength_);
    cursor_ = std::clamp(cursor_, 1, len + 1);
    first_ = 0;
    PutCellText(x, y, PadRight(Text(static_cast<std::size_t>(len), '*'), static_cast<std::size_t>(maxLength_)), InputAttr);
    hitLeft = x;
    hitTop = hitBottom = y;
    hitRight = x + maxLength_;
    GotoXY(x + std::min(cursor_, maxLength_ + 1) - 1, y);
    RestoreCursor();
}

void PasswordField::KeyHook(KeyText& key) {
    const bool typed = key.size() == 1 && key[0] >= 32 && key[0] <= 253;
    if (typed || key == KeyBackspace || key == KeyDel || IsCtrl(key, 'G') || IsCtrl(key, 'Y')) touched_ = true;
}

void PasswordField::Restore() {
    TextField::Restore();
    touched_ = false;
}

}  // namespace quirls
