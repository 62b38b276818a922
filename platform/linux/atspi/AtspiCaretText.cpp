#include "platform/linux/atspi/AtspiCaretText.h"

#include "core/Unicode.h"
#include "platform/linux/atspi/AtspiUnresponsiveApps.h"

#include <algorithm>
#include <atspi/atspi.h>
#include <optional>
#include <string_view>
#include <vector>

namespace tavelle {

namespace {

using Steady = std::chrono::steady_clock;
constexpr std::string_view replacementUtf8 = "\xEF\xBF\xBC"; // U+FFFC

using Held = std::unique_ptr<AtspiAccessible, void (*)(gpointer)>;
Held hold(AtspiAccessible* object) {
    return Held(object, g_object_unref);
}

// The byte offset of the code point at index `count`, or the text's size.
size_t byteOffset(std::string_view text, int64_t count) {
    size_t at = 0;
    for (int64_t seen = 0; at < text.size(); ++at)
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && seen++ == count)
            return at;
    return text.size();
}

// At most `count` code points from the end of the text.
WipedString lastCodePoints(std::string_view text, int64_t count) {
    const auto length = static_cast<int64_t>(unicode::codePointCount(text));
    const std::string_view last =
        text.substr(byteOffset(text, std::max<int64_t>(0, length - count)));
    return WipedString(last.begin(), last.end());
}

// One field's reads: each within the time, counted for the application's responsiveness, and
// none once the time is up or the objects to read are used up.
struct Reader {
    AtspiUnresponsiveApps& unresponsive;
    int32_t pid;
    const AtspiCallTime& time;
    int objects = 0;

    template <class T, class Body> std::optional<T> call(AtspiAccessible* object, Body&& body) {
        const auto limit = time.arm();
        if (!limit || unresponsive.contains(pid))
            return std::nullopt;
        GError* error = nullptr;
        const auto start = Steady::now();
        std::optional<T> result = body(&error);
        unresponsive.callEnded(pid, object, error != nullptr, Steady::now() - start, *limit);
        if (error) {
            g_error_free(error);
            return std::nullopt;
        }
        return result;
    }

    std::optional<WipedString> text(AtspiAccessible* object, int64_t from, int64_t to) {
        if (!time.arm())
            return std::nullopt;
        AtspiText* iface = atspi_accessible_get_text_iface(object);
        if (!iface)
            return std::nullopt;
        auto result = call<WipedString>(object, [&](GError** error) -> std::optional<WipedString> {
            gchar* read =
                atspi_text_get_text(iface, static_cast<gint>(from), static_cast<gint>(to), error);
            if (!read)
                return std::nullopt;
            WipedString text(read);
            wipeMemory(read, text.size());
            g_free(read);
            return text;
        });
        g_object_unref(iface);
        return result;
    }

    std::optional<int64_t> caret(AtspiAccessible* object) {
        if (!time.arm())
            return std::nullopt;
        AtspiText* iface = atspi_accessible_get_text_iface(object);
        if (!iface)
            return std::nullopt;
        auto result = call<int64_t>(object, [&](GError** error) -> std::optional<int64_t> {
            return atspi_text_get_caret_offset(iface, error);
        });
        g_object_unref(iface);
        return result;
    }

    // The element an object replacement character at the offset stands for (owned).
    AtspiAccessible* embeddedAt(AtspiAccessible* holder, int64_t offset) {
        if (objects >= AtspiCaretText::objectLimit || !time.arm())
            return nullptr;
        ++objects;
        AtspiHypertext* hypertext = atspi_accessible_get_hypertext_iface(holder);
        if (!hypertext)
            return nullptr;
        AtspiAccessible* found = nullptr;
        const auto index = call<int>(holder, [&](GError** error) -> std::optional<int> {
            return atspi_hypertext_get_link_index(hypertext, static_cast<gint>(offset), error);
        });
        AtspiHyperlink* link =
            index && *index >= 0
                ? call<AtspiHyperlink*>(holder,
                                        [&](GError** error) -> std::optional<AtspiHyperlink*> {
                                            return atspi_hypertext_get_link(hypertext, *index,
                                                                            error);
                                        })
                      .value_or(nullptr)
                : nullptr;
        if (link) {
            found = call<AtspiAccessible*>(holder,
                                           [&](GError** error) -> std::optional<AtspiAccessible*> {
                                               return atspi_hyperlink_get_object(link, 0, error);
                                           })
                        .value_or(nullptr);
            g_object_unref(link);
        }
        g_object_unref(hypertext);
        return found;
    }

    // A paragraph, heading, list item and the like: it ends its line.
    bool isBlock(AtspiAccessible* object) {
        const auto role = call<AtspiRole>(object, [&](GError** error) -> std::optional<AtspiRole> {
            return atspi_accessible_get_role(object, error);
        });
        switch (role.value_or(ATSPI_ROLE_INVALID)) {
        case ATSPI_ROLE_PARAGRAPH:
        case ATSPI_ROLE_HEADING:
        case ATSPI_ROLE_SECTION:
        case ATSPI_ROLE_LIST:
        case ATSPI_ROLE_LIST_ITEM:
        case ATSPI_ROLE_BLOCK_QUOTE:
        case ATSPI_ROLE_TABLE:
        case ATSPI_ROLE_TABLE_ROW:
        case ATSPI_ROLE_TABLE_CELL:
        case ATSPI_ROLE_ARTICLE:
        case ATSPI_ROLE_FORM:
        case ATSPI_ROLE_PANEL:
        case ATSPI_ROLE_HEADER:
        case ATSPI_ROLE_FOOTER:
        case ATSPI_ROLE_CAPTION:
        case ATSPI_ROLE_DESCRIPTION_LIST:
        case ATSPI_ROLE_DESCRIPTION_TERM:
        case ATSPI_ROLE_DESCRIPTION_VALUE:
            return true;
        default:
            return false;
        }
    }

    // The text with its objects' text in place of their characters; `start` is the offset of
    // the text in the holder. Objects inside objects are followed `depth` levels down.
    WipedString expand(AtspiAccessible* holder, std::string_view text, int64_t start, int depth) {
        if (text.find(replacementUtf8) == std::string_view::npos)
            return WipedString(text.begin(), text.end());
        WipedString result;
        int64_t index = start;
        for (size_t at = 0; at < text.size();) {
            size_t next = at + 1;
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
                ++next;
            const std::string_view character = text.substr(at, next - at);
            if (character != replacementUtf8) {
                result += character;
            } else if (depth > 0) {
                if (AtspiAccessible* object = embeddedAt(holder, index)) {
                    const Held held = hold(object);
                    if (auto inner = this->text(object, 0, -1)) {
                        result += expand(object, *inner, 0, depth - 1);
                        if (isBlock(object) && !result.empty() && result.back() != '\n')
                            result += '\n';
                    }
                }
            }
            ++index;
            at = next;
        }
        return result;
    }
};

} // namespace

AtspiCaretText::Found AtspiCaretText::find(AtspiUnresponsiveApps& unresponsive, int32_t pid,
                                           AtspiAccessible* field, int64_t caret, int64_t window,
                                           const AtspiCallTime& time) {
    Reader read{unresponsive, pid, time};
    struct Step {
        Held holder;
        int64_t offset; // of the inner element's character in the holder
        bool innerIsBlock;
    };
    std::vector<Step> path;
    Held at = hold(static_cast<AtspiAccessible*>(g_object_ref(field)));
    int64_t offset = caret;
    // The caret stands on the character of the element that holds it, or just after it (at
    // that element's end).
    while (static_cast<int>(path.size()) < depthLimit) {
        // Only an element with embedded objects holds others in its text.
        AtspiHypertext* hypertext = atspi_accessible_get_hypertext_iface(at.get());
        if (!hypertext)
            break;
        g_object_unref(hypertext);
        AtspiAccessible* inner = nullptr;
        int64_t innerCaret = -1, innerOffset = -1;
        for (const int64_t candidate : {offset, offset - 1}) {
            if (candidate < 0)
                continue;
            const auto character = read.text(at.get(), candidate, candidate + 1);
            if (!character || *character != replacementUtf8)
                continue;
            AtspiAccessible* object = read.embeddedAt(at.get(), candidate);
            if (!object)
                continue;
            if (const auto its = read.caret(object); its && *its >= 0) {
                inner = object;
                innerCaret = *its;
                innerOffset = candidate;
                break;
            }
            g_object_unref(object);
        }
        if (!inner)
            break;
        const bool block = read.isBlock(inner);
        path.push_back(Step{std::move(at), innerOffset, block});
        at = hold(inner);
        offset = innerCaret;
    }

    Found found;
    found.caret = offset;
    // The text before the caret's element, from the innermost holder out to the field.
    WipedString before;
    int64_t need = window - offset;
    for (auto step = path.rbegin(); step != path.rend() && need > 0; ++step) {
        const int64_t from = std::max<int64_t>(0, step->offset - need);
        const auto raw = read.text(step->holder.get(), from, step->offset);
        if (!raw)
            break;
        WipedString level = read.expand(step->holder.get(), *raw, from, 2);
        if (step->innerIsBlock && !level.empty() && level.back() != '\n')
            level += '\n';
        before.insert(0, level);
        need -= static_cast<int64_t>(unicode::codePointCount(level));
    }
    found.before = lastCodePoints(before, std::max<int64_t>(0, window - offset));
    found.beforeLength = static_cast<int64_t>(unicode::codePointCount(found.before));
    found.leaf = at.release();
    return found;
}

void AtspiCaretText::expand(AtspiUnresponsiveApps& unresponsive, int32_t pid,
                            AtspiAccessible* holder, std::string& text, int64_t start,
                            const AtspiCallTime& time) {
    if (text.find(replacementUtf8) == std::string::npos)
        return;
    Reader read{unresponsive, pid, time};
    const WipedString expanded = read.expand(holder, text, start, 1);
    wipeString(text);
    text.assign(expanded.begin(), expanded.end());
}

} // namespace tavelle
