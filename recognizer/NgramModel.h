#pragma once

#include "core/Expected.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavelle {

// The character n-gram table the recognizer scores with, read from the compact form that
// tools/train-recognizer writes. The bytes are used in place, so they must outlive the
// model (the embedded model lives as long as the program).
class NgramModel {
public:
    static constexpr int maxOrder = 5;
    // Scores count features of each n-gram length and, after them, whole words.
    static constexpr int wordKind = maxOrder;
    static constexpr int featureKinds = maxOrder + 1;
    // Hashed in front of a padded word, so that no n-gram shares a word's key.
    static constexpr uint8_t wordMark = 0x01;
    // The recognizer looks at no more than the last this many characters.
    static constexpr size_t maxCharacters = 300;

    NgramModel() = default; // no classes: answers nothing
    // The tables may point into the model's own copy of the bytes, which a copy of the
    // model would not own.
    NgramModel(const NgramModel&) = delete;
    NgramModel& operator=(const NgramModel&) = delete;
    NgramModel(NgramModel&&) = default;
    NgramModel& operator=(NgramModel&&) = default;

    static Expected<NgramModel> fromBytes(std::span<const std::byte> bytes);
    // The model built into the program.
    static const NgramModel& embedded();
    static std::span<const std::byte> embeddedBytes();

    size_t classCount() const { return codes_.size(); }
    // The class's name ("de", "und-cyrl", ...).
    const std::string& code(size_t index) const { return codes_[index]; }
    // The language code a class is reported as: its name up to a "-", so that the pooled
    // classes "und-…" all count as "und".
    size_t reportedCount() const { return reported_.size(); }
    const std::string& reported(size_t index) const { return reported_[index]; }
    size_t reportedIndex(size_t classIndex) const { return reportedOf_[classIndex]; }
    // Whether the model holds n-grams of this length (1 to maxOrder); others are not
    // looked up.
    bool usesOrder(size_t order) const { return (orderMask_ >> (order - 1)) & 1; }
    // Whether the model holds whole words.
    bool usesWords() const { return (orderMask_ >> wordKind) & 1; }

    // Bonus slots the recognizer keeps: at least one per class.
    size_t bonusWidth() const { return std::max<size_t>(rowWidth_, codes_.size()); }
    // Adds the bonuses of n-grams (their hashed keys) to every class that knows them;
    // `bonus` holds bonusWidth() slots.
    void addBonuses(std::span<const uint32_t> keys, std::vector<int32_t>& bonus) const;
    // Turns feature counts per kind and the summed bonuses of n-grams and of whole words
    // into probabilities.
    void probabilities(const std::array<int32_t, featureKinds>& counts,
                       const std::vector<int32_t>& bonus, const std::vector<int32_t>& wordBonus,
                       std::vector<double>& out) const;

    static uint32_t keyOf(std::span<const uint8_t> utf8) {
        return finishKey(extendKey(keyStart, utf8));
    }
    // keyOf in steps, for n-grams that extend one another.
    static constexpr uint32_t keyStart = 0x811C9DC5u;
    static uint32_t extendKey(uint32_t state, std::span<const uint8_t> utf8) {
        for (uint8_t b : utf8) {
            state ^= b;
            state *= 0x01000193u;
        }
        return state;
    }
    static uint32_t finishKey(uint32_t state) {
        state ^= state >> 16;
        state *= 0x85EBCA6Bu;
        state ^= state >> 13;
        state *= 0xC2B2AE35u;
        state ^= state >> 16;
        return state;
    }

private:
    const uint8_t* denseRow(uint32_t key) const;
    void addRecord(const uint8_t* at, const uint8_t* end, uint16_t fingerprint,
                   uint16_t* bonus) const;

    std::vector<std::string> codes_;
    std::vector<std::string> reported_;
    std::vector<size_t> reportedOf_;
    uint8_t orderMask_ = 0;
    std::vector<float> bias_;
    std::vector<float> shortBias_; // over the number of words
    std::vector<std::array<float, featureKinds>> floors_;
    float step_ = 0;
    float alpha_ = 0;
    float exponent_ = 0;
    float wordWeight_ = 1;        // how much more a word's evidence counts than an n-gram's,
    float wordWeightPerWord_ = 0; // plus this over the number of words
    uint32_t bucketBits_ = 0;
    const uint32_t* directory_ = nullptr; // per bucket, its first byte in records_
    const uint8_t* records_ = nullptr;
    uint32_t rowWidth_ = 0; // bonuses per dense row: the class count rounded up to 16
    uint32_t denseMask_ = 0;
    // Open addressing over (key, row) pairs; key 0 marks a free slot.
    const uint32_t* denseSlots_ = nullptr;
    const uint8_t* rows_ = nullptr;
    std::vector<uint32_t> alignedCopy_; // when the bytes are not 4-byte aligned
};

} // namespace tavelle
