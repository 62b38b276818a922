#include "recognizer/NgramRecognizer.h"

#include "core/WipingAllocator.h"
#include "recognizer/NgramModel.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <span>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>
#include <vector>

namespace tavelle {

namespace {

const icu::Normalizer2* nfc() {
    static const icu::Normalizer2* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
        return U_SUCCESS(status) ? n : nullptr;
    }();
    return instance;
}

bool isWordCharacter(UChar32 c) {
    if (c < 0x80)
        return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
}

bool isSpace(UChar32 c) {
    if (c < 0x80)
        return c == ' ' || (c >= '\t' && c <= '\r') || (c >= 0x1C && c <= 0x1F);
    return c == 0x85 || (U_GET_GC_MASK(c) & (U_GC_ZS_MASK | U_GC_ZL_MASK | U_GC_ZP_MASK)) != 0;
}

bool isDigit(UChar32 c) {
    if (c < 0x80)
        return c >= '0' && c <= '9';
    return (U_GET_GC_MASK(c) & U_GC_ND_MASK) != 0;
}

bool isUpper(UChar32 c) {
    return c < 0x80 ? c >= 'A' && c <= 'Z' : u_charType(c) == U_UPPERCASE_LETTER;
}

bool isLower(UChar32 c) {
    return c < 0x80 ? c >= 'a' && c <= 'z' : u_charType(c) == U_LOWERCASE_LETTER;
}

bool capitalsOnly(std::span<const UChar32> token) {
    size_t upper = 0;
    for (UChar32 c : token) {
        if (isLower(c))
            return false;
        upper += isUpper(c);
    }
    return upper >= 2;
}

// Whether a token (a run without spaces) is code or a name rather than words of a language:
// a command-line option (-x, --quiet), an identifier or path (file_name, eth0, SoupSocket,
// a=b, usr/share), or capitals only among lower-case text (FILE, UNIX: names and
// placeholders; text all in capitals is words still). Its words would judge the language
// wrongly; the training leaves them out alike.
bool saysNothing(std::span<const UChar32> token, bool amongLowerCase) {
    if (token.size() > 1 && token[0] == '-')
        return true;
    if (amongLowerCase && capitalsOnly(token))
        return true;
    for (size_t i = 0; i < token.size(); ++i) {
        const UChar32 c = token[i];
        if (c == '_' || c == '=' || c == '@' || c == '#' || c == '\\')
            return true;
        if (i > 0) {
            const UChar32 previous = token[i - 1];
            if (c == '/' && i + 1 < token.size() &&
                (isWordCharacter(previous) || isDigit(previous)) && isWordCharacter(token[i + 1]))
                return true;
            if ((isWordCharacter(c) && isDigit(previous)) ||
                (isDigit(c) && isWordCharacter(previous)))
                return true;
            if (isUpper(c) && isLower(previous))
                return true;
        }
    }
    return false;
}

UChar32 lowered(UChar32 c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
    return u_tolower(c);
}

// The first scalar that can combine with what precedes it; below it NFC changes nothing.
constexpr UChar32 firstCombining = 0x300;

class NgramRecognizer final : public LanguageRecognizer {
public:
    explicit NgramRecognizer(const NgramModel& model)
        : model_(model), bonus_(model.bonusWidth(), 0), wordBonus_(model.bonusWidth(), 0) {
        for (size_t order = 1; order <= NgramModel::maxOrder; ++order) {
            if (model.usesOrder(order))
                longestOrder_ = order;
        }
    }

    void reset() override {
        std::fill(bonus_.begin(), bonus_.end(), 0);
        std::fill(wordBonus_.begin(), wordBonus_.end(), 0);
        counts_.fill(0);
        scalars_.clear();
        keys_.clear();
        wordKeys_.clear();
    }

    void processString(std::string_view text) override {
        reset();
        decode(text);
        collectKeys();
        // The text itself is not kept past its reading: only its n-grams' hashes are.
        wipeMemory(scalars_.data(), scalars_.capacity() * sizeof(UChar32));
        wipeMemory(word_.data(), word_.capacity() * sizeof(UChar32));
        wipeMemory(utf8_.data(), utf8_.capacity() * sizeof(Encoded));
        scalars_.clear();
        word_.clear();
        utf8_.clear();
        model_.addBonuses(keys_, bonus_);
        model_.addBonuses(wordKeys_, wordBonus_);
    }

    std::map<std::string, double> languageHypotheses(size_t maximum) const override {
        model_.probabilities(counts_, bonus_, wordBonus_, probabilities_);
        // Pooled classes count as one language.
        languages_.assign(model_.reportedCount(), 0.0);
        for (size_t c = 0; c < probabilities_.size(); ++c)
            languages_[model_.reportedIndex(c)] += probabilities_[c];
        // Languages below this tell a caller nothing that zero does not.
        constexpr double negligible = 1e-3;
        order_.clear();
        for (size_t l = 0; l < languages_.size(); ++l) {
            if (languages_[l] > negligible)
                order_.push_back(l);
        }
        const size_t kept = std::min(maximum, order_.size());
        std::partial_sort(order_.begin(), order_.begin() + kept, order_.end(),
                          [&](size_t a, size_t b) { return languages_[a] > languages_[b]; });
        // Reported codes come in the model's sorted class order, so inserting by index
        // appends at the end of the map.
        std::sort(order_.begin(), order_.begin() + kept);
        std::map<std::string, double> out;
        for (size_t i = 0; i < kept; ++i)
            out.emplace_hint(out.end(), model_.reported(order_[i]), languages_[order_[i]]);
        return out;
    }

private:
    // The last characters of the text as scalars in NFC; ill-formed bytes separate words.
    void decode(std::string_view text) {
        const auto* s = reinterpret_cast<const uint8_t*>(text.data());
        // Only the tail is looked at; start a little before it so that a character
        // cut by the byte offset cannot matter (4 bytes per scalar at most).
        const size_t budget = NgramModel::maxCharacters * 4 + 16;
        int32_t i = text.size() > budget ? static_cast<int32_t>(text.size() - budget) : 0;
        const auto length = static_cast<int32_t>(text.size());
        bool needsNormalizing = false;
        while (i < length) {
            UChar32 c;
            U8_NEXT(s, i, length, c);
            if (c < 0)
                c = 0xFFFD;
            needsNormalizing |= c >= firstCombining;
            scalars_.push_back(c);
        }
        if (needsNormalizing)
            normalize();
        if (scalars_.size() > NgramModel::maxCharacters)
            scalars_.erase(scalars_.begin(), scalars_.end() - NgramModel::maxCharacters);
    }

    void normalize() {
        const icu::Normalizer2* normalizer = nfc();
        if (!normalizer)
            return;
        icu::UnicodeString unicode;
        for (UChar32 c : scalars_)
            unicode.append(c);
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString composed = normalizer->normalize(unicode, status);
        wipe(unicode);
        if (U_FAILURE(status))
            return;
        wipeMemory(scalars_.data(), scalars_.capacity() * sizeof(UChar32));
        scalars_.clear();
        for (int32_t i = 0; i < composed.length();) {
            const UChar32 c = composed.char32At(i);
            scalars_.push_back(c);
            i += U16_LENGTH(c);
        }
        wipe(composed);
    }

    // ICU frees a string's buffer without zeroing it.
    static void wipe(icu::UnicodeString& text) {
        const int32_t capacity = text.getCapacity();
        if (char16_t* buffer = text.getBuffer(capacity)) {
            wipeMemory(buffer, size_t(capacity) * sizeof(char16_t));
            text.releaseBuffer(0);
        }
    }

    void collectKeys() {
        const size_t length = scalars_.size();
        const bool amongLowerCase = std::any_of(scalars_.begin(), scalars_.end(), isLower);
        for (size_t from = 0; from < length;) {
            if (isSpace(scalars_[from])) {
                ++from;
                continue;
            }
            size_t to = from;
            while (to < length && !isSpace(scalars_[to]))
                ++to;
            if (!saysNothing(std::span(scalars_).subspan(from, to - from), amongLowerCase))
                collectTokenKeys(from, to);
            from = to;
        }
    }

    // The words of letters and marks in scalars_[from, to); everything else separates them.
    void collectTokenKeys(size_t from, size_t to) {
        size_t i = from;
        while (i < to) {
            if (!isWordCharacter(scalars_[i])) {
                ++i;
                continue;
            }
            word_.clear();
            word_.push_back(' ');
            for (; i < to && isWordCharacter(scalars_[i]); ++i)
                word_.push_back(lowered(scalars_[i]));
            word_.push_back(' ');
            collectWordKeys();
        }
    }

    // Every n-gram of the padded word and the padded word itself, hashed over UTF-8 bytes.
    void collectWordKeys() {
        const size_t length = word_.size();
        utf8_.resize(length);
        for (size_t i = 0; i < length; ++i) {
            int32_t n = 0;
            U8_APPEND_UNSAFE(utf8_[i].bytes, n, word_[i]);
            utf8_[i].size = static_cast<uint8_t>(n);
        }
        for (size_t from = 0; from < length; ++from) {
            uint32_t state = NgramModel::keyStart;
            const size_t last = std::min(length, from + longestOrder_);
            for (size_t end = from; end < last; ++end) {
                state = NgramModel::extendKey(state, std::span(utf8_[end].bytes, utf8_[end].size));
                const size_t order = end - from + 1;
                if (!model_.usesOrder(order) || (order == 1 && word_[from] == ' '))
                    continue;
                ++counts_[order - 1];
                keys_.push_back(NgramModel::finishKey(state));
            }
        }
        if (!model_.usesWords())
            return;
        uint32_t state =
            NgramModel::extendKey(NgramModel::keyStart, std::span(&NgramModel::wordMark, 1));
        for (const Encoded& c : utf8_)
            state = NgramModel::extendKey(state, std::span(c.bytes, c.size));
        ++counts_[NgramModel::wordKind];
        wordKeys_.push_back(NgramModel::finishKey(state));
    }

    const NgramModel& model_;
    std::vector<int32_t> bonus_;
    std::vector<int32_t> wordBonus_; // of whole words, which weigh differently
    std::array<int32_t, NgramModel::featureKinds> counts_{};
    // The text read, a word of it and its UTF-8: wiped when they grow, and after each reading.
    std::vector<UChar32, WipingAllocator<UChar32>> scalars_;
    std::vector<UChar32, WipingAllocator<UChar32>> word_;
    struct Encoded {
        uint8_t bytes[U8_MAX_LENGTH];
        uint8_t size;
    };
    std::vector<Encoded, WipingAllocator<Encoded>> utf8_; // per character of word_
    size_t longestOrder_ = 0;
    std::vector<uint32_t> keys_;
    std::vector<uint32_t> wordKeys_;
    mutable std::vector<double> probabilities_;
    mutable std::vector<double> languages_;
    mutable std::vector<size_t> order_;
};

} // namespace

std::unique_ptr<LanguageRecognizer> makeNgramRecognizer() {
    return makeNgramRecognizer(NgramModel::embedded());
}

std::unique_ptr<LanguageRecognizer> makeNgramRecognizer(const NgramModel& model) {
    return std::make_unique<NgramRecognizer>(model);
}

std::shared_ptr<LanguageDetector> makeLanguageDetector() {
    return std::make_shared<LanguageDetector>(makeNgramRecognizer());
}

} // namespace tavelle
