// A text field for a secret: it shows one "*" for each character typed, never the text.
//
// It also tells whether the user edited it at all (typed, deleted or cleared), so a field
// that starts empty can mean "keep what is stored" until the user touches it.
#pragma once

#include "tui/fields.h"

namespace quirls {

class PasswordField : public TextField {
public:
    PasswordField(int x, int y, Text& variable, int maxLength, const Text& helpKey)
        : TextField(x, y, variable, maxLength, helpKey) {}
    void Draw() override;
    void KeyHook(KeyText& key) override;
    void Restore() override;

    bool Touched() const { return touched_; }

private:
    bool touched_ = false;
};

}  // namespace quirls
