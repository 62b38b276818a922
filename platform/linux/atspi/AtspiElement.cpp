#include "platform/linux/atspi/AtspiElement.h"

#include "core/WipingAllocator.h"
#include "platform/linux/atspi/AtspiCallTime.h"
#include "platform/linux/atspi/AtspiUnresponsiveApps.h"
#include "typing/ContextReader.h"

#include <algorithm>
#include <atspi/atspi.h>
#include <dbus/dbus.h>
#include <string_view>

namespace tavelle {

namespace {

using Steady = std::chrono::steady_clock;

// Whether a space-separated list holds the word.
bool hasWord(std::string_view list, std::string_view word) {
    for (size_t start = 0; start <= list.size();) {
        const size_t end = std::min(list.find(' ', start), list.size());
        if (list.substr(start, end - start) == word)
            return true;
        start = end + 1;
    }
    return false;
}

bool hasHypertext(AtspiAccessible* object) {
    AtspiHypertext* hypertext = atspi_accessible_get_hypertext_iface(object);
    if (hypertext)
        g_object_unref(hypertext);
    return hypertext != nullptr;
}

// A rich-text editor of a browser keeps a typed space that ends a line, or follows another
// space, as a no-break space, so that it shows: to compare with what was typed it is a space.
// Text areas and entries keep what was typed.
bool keepsSpacesAsNoBreak(AtspiAccessible* object) {
    if (!hasHypertext(object))
        return false;
    switch (atspi_accessible_get_role(object, nullptr)) {
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_PASSWORD_TEXT:
    case ATSPI_ROLE_TERMINAL:
    case ATSPI_ROLE_SPIN_BUTTON:
    case ATSPI_ROLE_COMBO_BOX:
    case ATSPI_ROLE_INVALID:
        return false;
    default:
        return true;
    }
}

void replaceNoBreakSpaces(WipedString& text) {
    size_t out = 0;
    for (size_t in = 0; in < text.size(); ++in, ++out) {
        const bool noBreak = text[in] == '\xC2' && in + 1 < text.size() && text[in + 1] == '\xA0';
        text[out] = noBreak ? ' ' : text[in];
        in += noBreak ? 1 : 0;
    }
    text.resize(out); // shrinks in place
}

// The code points [from, to) of a UTF-8 text.
WipedString codePoints(std::string_view text, int64_t from, int64_t to) {
    size_t start = text.size(), end = text.size();
    int64_t index = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            continue;
        if (index == from)
            start = at;
        if (index == to) {
            end = at;
            break;
        }
        ++index;
    }
    return start < end ? WipedString(text.begin() + static_cast<std::ptrdiff_t>(start),
                                     text.begin() + static_cast<std::ptrdiff_t>(end))
                       : WipedString();
}

// The field's text, typed text among it: libatspi's copy is wiped before it is freed. The
// caller wipes the one it is given.
std::optional<std::string> takeString(gchar* text) {
    if (!text)
        return std::nullopt;
    std::string result(text);
    wipeMemory(text, result.size());
    g_free(text);
    return result;
}

} // namespace

AtspiElement::AtspiElement(AtspiUnresponsiveApps& unresponsive, int32_t pid,
                           AtspiAccessible* object, SearchBoxes* searchBoxes)
    : unresponsive_(unresponsive), pid_(pid),
      object_(static_cast<AtspiAccessible*>(g_object_ref(object))), searchBoxes_(searchBoxes) {}

AtspiElement::~AtspiElement() {
    setCaret(std::nullopt);
    g_object_unref(object_);
}

void AtspiElement::setCaret(std::optional<AtspiCaretText::Found> found) {
    if (caret_)
        g_object_unref(caret_->leaf); // its text wipes itself
    caret_ = std::move(found);
}

bool AtspiElement::hasText(AtspiAccessible* object) {
    AtspiText* text = atspi_accessible_get_text_iface(object);
    if (text)
        g_object_unref(text);
    return text != nullptr;
}

bool AtspiElement::takesTyping(AtspiAccessible* object, int role) {
    if (!hasText(object))
        return false;
    if (role == ATSPI_ROLE_PASSWORD_TEXT || role == ATSPI_ROLE_TERMINAL)
        return true;
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    const bool editable = states && atspi_state_set_contains(states, ATSPI_STATE_EDITABLE);
    if (states)
        g_object_unref(states);
    return editable;
}

std::optional<ElementRole> AtspiElement::role(Timeout timeout) {
    const AtspiCallTime time = AtspiCallTime::within(timeout);
    AtspiRole role = ATSPI_ROLE_INVALID;
    auto result = call<ElementRole>(timeout, [&](GError** error) -> std::optional<ElementRole> {
        role = atspi_accessible_get_role(object_, error);
        if (*error)
            return std::nullopt;
        ElementRole result;
        gchar* name = atspi_role_get_name(role);
        result.name = name ? name : "";
        g_free(name);
        result.isPassword = role == ATSPI_ROLE_PASSWORD_TEXT;
        result.isTerminal = role == ATSPI_ROLE_TERMINAL;
        return result;
    });
    // AT-SPI has no role of its own for a search field: each toolkit tells it its way. What
    // an element is does not change: its answer is remembered.
    if (result && (role == ATSPI_ROLE_ENTRY || role == ATSPI_ROLE_TEXT)) {
        std::optional<bool> search;
        const std::string identity = searchBoxes_ ? identityOf(object_) : std::string();
        if (searchBoxes_)
            if (auto known = searchBoxes_->find(identity); known != searchBoxes_->end())
                search = known->second;
        if (!search) {
            search = isSearchBox(time);
            if (search && searchBoxes_) {
                if (searchBoxes_->size() >= searchBoxLimit)
                    searchBoxes_->clear();
                searchBoxes_->emplace(identity, *search);
            }
        }
        if (search.value_or(false)) {
            result->subrole = "searchbox";
            result->isSearchField = true;
        }
    }
    return result;
}

std::string AtspiElement::identityOf(AtspiAccessible* object) {
    const AtspiApplication* app = ATSPI_OBJECT(object)->app;
    const char* path = ATSPI_OBJECT(object)->path;
    return std::string(app && app->bus_name ? app->bus_name : "") + '\n' + (path ? path : "");
}

std::optional<bool> AtspiElement::isSearchBox(const AtspiCallTime& time) {
    bool complete = true; // every question was answered
    // Browsers: <input type=search> and the ARIA role searchbox. Right after Firefox's field
    // took the focus libatspi may hold no attributes for it: its cache is let go and the field
    // asked once more.
    for (int ask = 0; ask < 2 && time.arm(); ++ask) {
        if (ask == 1)
            atspi_accessible_clear_cache(object_);
        GError* error = nullptr;
        const auto start = Steady::now();
        GHashTable* attributes = atspi_accessible_get_attributes(object_, &error);
        unresponsive_.callEnded(pid_, object_, error != nullptr, Steady::now() - start,
                                time.perCall);
        bool search = false, known = false;
        if (attributes) {
            known = g_hash_table_size(attributes) > 0;
            const auto* roles =
                static_cast<const char*>(g_hash_table_lookup(attributes, "xml-roles"));
            const auto* inputType =
                static_cast<const char*>(g_hash_table_lookup(attributes, "text-input-type"));
            search = (roles && hasWord(roles, "searchbox")) ||
                     (inputType && std::string_view(inputType) == "search");
            g_hash_table_unref(attributes);
        }
        const bool failed = error != nullptr;
        if (error)
            g_error_free(error);
        if (search)
            return true;
        // Attributes that never came may yet come: no answer to remember.
        complete = known;
        if (known || failed)
            break;
    }
    // GTK 4 gives its search entry the AT-SPI role entry but names its own role.
    if (const auto limit = time.arm(); limit && !unresponsive_.contains(pid_)) {
        const AtspiApplication* app = ATSPI_OBJECT(object_)->app;
        const char* path = ATSPI_OBJECT(object_)->path;
        DBusMessage* ask =
            app && app->bus && app->bus_name && path
                ? dbus_message_new_method_call(app->bus_name, path, "org.a11y.atspi.Accessible",
                                               "GetRoleName")
                : nullptr;
        if (ask) {
            DBusError error;
            dbus_error_init(&error);
            const auto start = Steady::now();
            DBusMessage* reply = dbus_connection_send_with_reply_and_block(
                app->bus, ask, AtspiCallTime::halfInMilliseconds(*limit), &error);
            dbus_message_unref(ask);
            const char* name = nullptr;
            const bool read = reply && dbus_message_get_args(reply, &error, DBUS_TYPE_STRING, &name,
                                                             DBUS_TYPE_INVALID);
            unresponsive_.callEnded(pid_, object_, !read, Steady::now() - start, *limit);
            const bool search = read && name && std::string_view(name) == "search box";
            if (reply)
                dbus_message_unref(reply);
            dbus_error_free(&error);
            if (search)
                return true;
            complete = complete && read;
        }
    } else {
        complete = false;
    }
    // GTK 3's search entry shows the find icon as its one child.
    if (!time.arm())
        return std::nullopt;
    GError* error = nullptr;
    const gint children = atspi_accessible_get_child_count(object_, &error);
    if (error) {
        g_error_free(error);
        return std::nullopt;
    }
    bool search = false;
    for (gint i = 0; i < std::min(children, 2) && !search; ++i) {
        if (!time.arm())
            return std::nullopt;
        AtspiAccessible* child = atspi_accessible_get_child_at_index(object_, i, &error);
        if (error) {
            g_error_free(error);
            return std::nullopt;
        }
        if (!child)
            continue;
        if (time.arm() && atspi_accessible_get_role(child, nullptr) == ATSPI_ROLE_ICON &&
            time.arm()) {
            gchar* name = atspi_accessible_get_name(child, nullptr);
            search = name && (std::string_view(name) == "edit-find-symbolic" ||
                              std::string_view(name) == "edit-find");
            g_free(name);
        }
        g_object_unref(child);
    }
    if (search)
        return true;
    return complete ? std::optional<bool>(false) : std::nullopt;
}

std::optional<TextRange> AtspiElement::selection(Timeout timeout) {
    const auto started = Steady::now();
    AtspiText* text = textOf(timeout);
    if (!text)
        return std::nullopt;
    auto result = call<TextRange>(timeout, [&](GError** error) -> std::optional<TextRange> {
        const gint selections = atspi_text_get_n_selections(text, error);
        if (*error)
            return std::nullopt;
        if (selections > 0) {
            AtspiRange* range = atspi_text_get_selection(text, 0, error);
            if (*error || !range) {
                g_free(range);
                return std::nullopt;
            }
            const int64_t start = std::min(range->start_offset, range->end_offset);
            const int64_t end = std::max(range->start_offset, range->end_offset);
            g_free(range);
            if (end > start)
                return TextRange{start, end - start};
        }
        const gint caret = atspi_text_get_caret_offset(text, error);
        if (*error || caret < 0)
            return std::nullopt;
        return TextRange{caret, 0};
    });
    g_object_unref(text);
    setCaret(std::nullopt);
    // A rich-text field: the caret may lie in one of its elements. Half of the time left is
    // for following it, the rest for the reads of text that come after.
    const auto left = timeout - std::chrono::duration_cast<Timeout>(Steady::now() - started);
    if (!result || result->length != 0 || left <= Timeout::zero() || !hasHypertext(object_))
        return result;
    AtspiCaretText::Found found =
        AtspiCaretText::find(unresponsive_, pid_, object_, result->location,
                             ContextReader::beforeWindow, AtspiCallTime::within(left / 2));
    if (found.leaf == object_) {
        g_object_unref(found.leaf);
        return result;
    }
    const TextRange inside{found.beforeLength + found.caret, 0};
    setCaret(std::move(found));
    return inside;
}

std::optional<std::string> AtspiElement::text(TextRange range, Timeout timeout) {
    const auto started = Steady::now();
    const auto left = [&] {
        return timeout - std::chrono::duration_cast<Timeout>(Steady::now() - started);
    };
    const int64_t split = beforeLength();
    const int64_t end = range.location + range.length;
    WipedString result;
    if (caret_ && range.location < split)
        result = codePoints(caret_->before, range.location, std::min(end, split));
    if (end > split) {
        AtspiAccessible* element = caretElement();
        AtspiText* text = textOf(timeout, element);
        if (!text)
            return std::nullopt;
        const int64_t from = std::max(range.location, split) - split;
        auto read = call<std::string>(timeout, [&](GError** error) {
            return takeString(atspi_text_get_text(text, static_cast<gint>(from),
                                                  static_cast<gint>(end - split), error));
        });
        g_object_unref(text);
        if (!read)
            return std::nullopt;
        // Links and other objects inside the text stand there as one character each.
        if (left() > Timeout::zero() && hasHypertext(element))
            AtspiCaretText::expand(unresponsive_, pid_, element, *read, from,
                                   AtspiCallTime::within(left()));
        result += *read;
        wipeString(*read);
    }
    if (AtspiCallTime::within(left()).arm() && keepsSpacesAsNoBreak(object_))
        replaceNoBreakSpaces(result);
    return std::string(result.begin(), result.end()); // the caller wipes it
}

std::optional<int64_t> AtspiElement::characterCount(Timeout timeout) {
    AtspiText* text = textOf(timeout, caretElement());
    if (!text)
        return std::nullopt;
    auto result = call<int64_t>(timeout, [&](GError** error) -> std::optional<int64_t> {
        const gint count = atspi_text_get_character_count(text, error);
        if (*error || count < 0)
            return std::nullopt;
        return beforeLength() + count;
    });
    g_object_unref(text);
    return result;
}

std::optional<std::string> AtspiElement::placeholder(Timeout timeout) {
    return call<std::string>(timeout, [&](GError** error) -> std::optional<std::string> {
        GHashTable* attributes = atspi_accessible_get_attributes(object_, error);
        if (*error || !attributes) {
            if (attributes)
                g_hash_table_unref(attributes);
            return std::nullopt;
        }
        std::optional<std::string> result;
        if (auto* value =
                static_cast<const char*>(g_hash_table_lookup(attributes, "placeholder-text")))
            result = std::string(value);
        g_hash_table_unref(attributes);
        return result;
    });
}

AtspiText* AtspiElement::textOf(Timeout timeout, AtspiAccessible* object) {
    if (unresponsive_.contains(pid_) || timeout <= Timeout::zero())
        return nullptr;
    AtspiCallTime::limitNextCall(timeout);
    return atspi_accessible_get_text_iface(object ? object : object_);
}

template <class T, class Call> std::optional<T> AtspiElement::call(Timeout timeout, Call&& body) {
    if (unresponsive_.contains(pid_) || timeout <= Timeout::zero())
        return std::nullopt;
    AtspiCallTime::limitNextCall(timeout);
    GError* error = nullptr;
    const auto start = Steady::now();
    std::optional<T> result = body(&error);
    unresponsive_.callEnded(pid_, object_, error != nullptr, Steady::now() - start, timeout);
    if (!error)
        return result; // moved: a copy of a text would be freed unwiped
    g_error_free(error);
    return std::nullopt;
}

} // namespace tavelle
