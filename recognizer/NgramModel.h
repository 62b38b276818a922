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
    // The recognizer looks at no more than the last this many characters.
    static constexpr size_t maxCharacters = 300;

    static Expected<NgramModel> fromBytes(std::span<const std::byte> bytes);
    // The model built into the program.
    static const NgramModel& embedded();
    static std::span<const std::byte> embeddedBytes();

    size_t classCount() const { return codes_.size(); }
    const std::string& code(size_t index) const { return codes_[index]; }

    // Bonus slots the recognizer keeps: at least one per class.
    size_t bonusWidth() const { return std::max<size_t>(rowWidth_, codes_.size()); }
    // Adds the bonus of one n-gram (its hashed key) to every class that knows it;
    // `bonus` holds bonusWidth() slots.
    void addBonus(uint32_t key, std::vector<int32_t>& bonus) const;
    // Turns per-order feature counts and the summed bonuses into probabilities.
    void probabilities(const std::array<int32_t, maxOrder>& counts,
                       const std::vector<int32_t>& bonus, std::vector<double>& out) const;

    static uint32_t keyOf(std::span<const uint8_t> utf8);

private:
    std::vector<std::string> codes_;
    std::vector<float> bias_;
    std::vector<std::array<float, maxOrder>> floors_;
    float step_ = 0;
    float alpha_ = 0;
    float exponent_ = 0;
    uint32_t bucketBits_ = 0;
    const uint32_t* directory_ = nullptr; // per bucket, its first byte in records_
    const uint8_t* records_ = nullptr;
    uint32_t rowWidth_ = 0; // bonuses per dense row: the class count rounded up to 16
    const uint8_t* rows_ = nullptr;
    std::vector<uint32_t> alignedCopy_; // when the bytes are not 4-byte aligned
};

} // namespace tavelle
