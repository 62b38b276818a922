/*
 * Answers accessibility queries from a simulated text field. Each query first passes through
 * enter(), which records it, spends its cost and decides whether it fails; only then is the field
 * or a setting read. Elements keep no copy of the text or the selection, so an element obtained
 * earlier reports the field as it is at the time of each call.
 */
#include "platform/fake/FakeAccessibility.h"

namespace tavelle {

namespace {

// Holds a reference to its FakeAccessibility, which must outlive it.
class FakeElement final : public AccessibleElement {
public:
    explicit FakeElement(FakeAccessibility& owner) : owner_(owner) {}

    std::optional<ElementRole> role(Timeout timeout) override {
        if (!owner_.enter("role", timeout))
            return std::nullopt;
        return owner_.role;
    }
    std::optional<TextRange> selection(Timeout timeout) override {
        if (!owner_.enter("selection", timeout))
            return std::nullopt;
        const TextRange range = owner_.field().selection();
        if (!owner_.countsCharacters)
            return range;
        const FakeTextField& field = owner_.field();
        // Start and end are converted separately and subtracted, since a character can span
        // several code points and the length alone cannot be converted.
        const int64_t start = field.characterIndex(range.location);
        return TextRange{start, field.characterIndex(range.location + range.length) - start};
    }
    std::optional<std::string> text(TextRange range, Timeout timeout) override {
        if (!owner_.enter("text", timeout))
            return std::nullopt;
        const FakeTextField& field = owner_.field();
        if (!owner_.countsCharacters)
            return field.text(range);
        // The reverse of selection(): the range arrives in characters and both its ends become
        // code point offsets before the field is read.
        const int64_t from = field.codePointOffset(range.location);
        return field.text({from, field.codePointOffset(range.location + range.length) - from});
    }
    std::optional<int64_t> characterCount(Timeout timeout) override {
        // enter() stands first so that the call is recorded and costs time even when the count is
        // not reported.
        if (!owner_.enter("characterCount", timeout) || !owner_.reportsCharacterCount)
            return std::nullopt;
        return owner_.countsCharacters ? owner_.field().characterCount() : owner_.field().length();
    }
    std::optional<std::string> placeholder(Timeout timeout) override {
        if (!owner_.enter("placeholder", timeout))
            return std::nullopt;
        return owner_.placeholder;
    }

private:
    FakeAccessibility& owner_;
};

} // namespace

// The timeout is recorded but not compared with the cost. `failing` is looked up last, so
// beforeAnswer can still change the outcome of the very call it runs in.
bool FakeAccessibility::enter(const char* name, Timeout timeout) {
    calls.push_back({name, timeout});
    if (clock_ && callCost.count() > 0)
        clock_->advance(callCost);
    if (beforeAnswer)
        beforeAnswer();
    return !failing.count(name);
}

std::vector<std::string> FakeAccessibility::callNames() const {
    std::vector<std::string> names;
    for (const Call& call : calls)
        names.push_back(call.name);
    return names;
}

std::unique_ptr<AccessibleElement> FakeAccessibility::focusedElement(int32_t pid, Timeout timeout) {
    // Focus and pid are tested after enter(), so they reflect what beforeAnswer did.
    if (!enter("focusedElement", timeout) || !hasFocus || pid != pid_)
        return nullptr;
    return std::make_unique<FakeElement>(*this);
}

std::optional<std::string> FakeAccessibility::focusedWindow(int32_t pid, Timeout timeout) {
    if (!enter("focusedWindow", timeout) || pid != pid_)
        return std::nullopt;
    return window;
}

} // namespace tavelle
