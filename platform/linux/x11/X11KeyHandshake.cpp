#include "platform/linux/x11/X11KeyHandshake.h"

namespace tavelle {

void X11KeyHandshake::post(X11KeyItem item) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
}

void X11KeyHandshake::hold(const X11KeyItem& item, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    held_.emplace(Held{X11HeldKey(item.id, item.isDeadKey, now), item.keycode, item.completes});
    items_.push_back(item);
}

bool X11KeyHandshake::isHolding() const {
    std::lock_guard lock(mutex_);
    return held_.has_value();
}

bool X11KeyHandshake::isHoldingDeadKey() const {
    std::lock_guard lock(mutex_);
    return held_ && held_->key.isDeadKey();
}

std::deque<X11KeyCommand> X11KeyHandshake::takeCommands() {
    std::lock_guard lock(mutex_);
    std::deque<X11KeyCommand> commands;
    commands.swap(commands_);
    return commands;
}

bool X11KeyHandshake::answer(uint64_t id) {
    std::lock_guard lock(mutex_);
    if (!held_ || held_->key.id() != id)
        return false;
    held_.reset();
    return true;
}

void X11KeyHandshake::commandsApplied(size_t count) {
    {
        std::lock_guard lock(mutex_);
        appliedCommands_ += count;
    }
    commandsApplied_.notify_all();
}

void X11KeyHandshake::keepDeadKey(std::vector<X11KeyInjector::Key> standIn) {
    std::lock_guard lock(mutex_);
    deadKey_ = std::move(standIn);
}

std::optional<X11KeyHandshake::Lapse> X11KeyHandshake::lapse(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    // A verdict on its way is carried out, however late.
    if (!held_ || held_->key.id() == answered_ || !held_->key.hasLapsed(now))
        return std::nullopt;
    Lapse lapse{held_->key.id(), held_->keycode, {}};
    // The key after a dead key kept back: passed on alone, it would type its plain letter.
    if (held_->completes)
        lapse.deadKey = deadKey_;
    released_ = lapse.id;
    held_.reset();
    return lapse;
}

std::optional<std::chrono::milliseconds> X11KeyHandshake::timeLeft(Clock::time_point now) const {
    std::lock_guard lock(mutex_);
    if (!held_ || held_->key.id() == answered_)
        return std::nullopt;
    return held_->key.timeLeft(now);
}

bool X11KeyHandshake::awaitLanding(uint64_t id, std::chrono::milliseconds limit,
                                   std::chrono::milliseconds step,
                                   const std::function<void()>& meanwhile) {
    const auto deadline = Clock::now() + limit;
    std::unique_lock lock(mutex_);
    while (landedId_ != id && Clock::now() < deadline) {
        landingReported_.wait_for(lock, step, [&] { return landedId_ == id; });
        lock.unlock();
        meanwhile();
        lock.lock();
    }
    return landedId_ == id && landingSeen_;
}

void X11KeyHandshake::drop() {
    std::lock_guard lock(mutex_);
    if (held_)
        released_ = held_->key.id();
    held_.reset();
    deadKey_.clear();
}

std::deque<X11KeyItem> X11KeyHandshake::takeItems() {
    std::lock_guard lock(mutex_);
    std::deque<X11KeyItem> items;
    items.swap(items_);
    return items;
}

bool X11KeyHandshake::claim(uint64_t id) {
    std::lock_guard lock(mutex_);
    if (id <= released_)
        return false;
    if (held_ && held_->key.id() == id)
        held_->key.claim();
    return true;
}

bool X11KeyHandshake::send(X11KeyCommand command) {
    std::lock_guard lock(mutex_);
    if (command.id <= released_)
        return false;
    answered_ = command.id;
    commands_.push_back(std::move(command));
    ++sentCommands_;
    return true;
}

void X11KeyHandshake::landed(uint64_t id, bool seen) {
    {
        std::lock_guard lock(mutex_);
        landedId_ = id;
        landingSeen_ = seen;
    }
    landingReported_.notify_all();
}

bool X11KeyHandshake::awaitCommands(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return commandsApplied_.wait_for(lock, limit,
                                     [&] { return appliedCommands_ >= sentCommands_; });
}

} // namespace tavelle
