#include "platform/fake/FakeAccessibility.h"
#include "platform/linux/session/OtherProcessesAccessibility.h"

#include <gtest/gtest.h>

namespace tavelle {
namespace {

// A quote typed into Tavelle's own window never waits on a read of that window.
TEST(OtherProcessesAccessibility, NeverReadsTavellesOwnWindows) {
    FakeTextField field;
    FakeAccessibility own(field, 42);
    OtherProcessesAccessibility others(own, 42);
    EXPECT_EQ(others.focusedElement(42, std::chrono::milliseconds(50)), nullptr);
    EXPECT_EQ(others.focusedWindow(42, std::chrono::milliseconds(50)), std::nullopt);
    EXPECT_TRUE(own.calls.empty());

    FakeAccessibility editor(field, 7);
    OtherProcessesAccessibility forEditor(editor, 42);
    EXPECT_NE(forEditor.focusedElement(7, std::chrono::milliseconds(50)), nullptr);
    EXPECT_EQ(forEditor.focusedWindow(7, std::chrono::milliseconds(50)), "1");
}

} // namespace
} // namespace tavelle
