#pragma once

#include "app/services/TypingBackend.h"
#include "platform/fake/FakeAppLookup.h"

#include <memory>

namespace tavelle {

// A session where no application ever comes to the front and nothing is typed: the model and
// the windows run without a display's typing platform.
class QuietFront final : public ActiveAppObserver {
public:
    void start(ChangeCallback) override {}
};

class QuietBackend final : public TypingBackend {
public:
    QuietBackend() : apps_(ownApps_) {}
    explicit QuietBackend(AppLookup& apps) : apps_(apps) {}

    TypingPlatform* typing() override { return nullptr; }
    AppLookup& apps() override { return apps_; }
    std::unique_ptr<ActiveAppObserver> makeActiveAppObserver() override {
        return std::make_unique<QuietFront>();
    }
    std::unique_ptr<AppDirectory> makeAppDirectory() override { return nullptr; }

private:
    FakeAppLookup ownApps_;
    AppLookup& apps_;
};

} // namespace tavelle
