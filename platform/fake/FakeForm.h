#pragma once

#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeKeySource.h"
#include "platform/fake/FakeTextField.h"

#include <string>
#include <vector>

namespace tavelle {

// A dialog of several fields in one window, as a login form: Tab and Shift+Tab move the
// focus, and the simulated field (with its accessible role) becomes the newly focused one.
// Whether the platform reports each move is up to the test.
class FakeForm {
public:
    struct Field {
        bool isPassword = false;
        std::string text;
    };

    FakeForm(FakeTextField& field, FakeAccessibility& accessibility, FakeKeySource& keys,
             std::vector<Field> fields);

    void focus(size_t index);
    size_t focused() const { return focused_; }
    // The text of a field, the focused one included.
    std::string text(size_t index) const;

    // Whether a move of the focus is reported to the key source's sink.
    bool reportsFocus = false;

private:
    FakeTextField& field_;
    FakeAccessibility& accessibility_;
    FakeKeySource& keys_;
    std::vector<Field> fields_;
    size_t focused_ = 0;
};

} // namespace tavelle
