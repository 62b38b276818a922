#pragma once

#include <QString>
#include <optional>

namespace tavelle {

// Opening Tavelle at login.
class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual bool isEnabled() const = 0;
    // Registered, but the user still has to allow it.
    virtual bool needsApproval() const = 0;
    // Registers or unregisters; the system's error when that failed.
    virtual std::optional<QString> setEnabled(bool on) = 0;
};

// The substitute of launch scenarios: remembers the choice in memory and never fails.
class FakeLoginItem final : public LoginItem {
public:
    FakeLoginItem(bool isEnabled, bool needsApproval)
        : isEnabled_(isEnabled), needsApproval_(needsApproval) {}
    bool isEnabled() const override { return isEnabled_; }
    bool needsApproval() const override { return needsApproval_; }
    std::optional<QString> setEnabled(bool on) override {
        isEnabled_ = on;
        return std::nullopt;
    }

private:
    bool isEnabled_;
    bool needsApproval_;
};

} // namespace tavelle
