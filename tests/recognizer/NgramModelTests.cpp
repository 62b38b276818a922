/*
 * Loads the embedded language model from its bytes and checks both sides of the loader: intact
 * bytes work even at an odd address, while cut, extended or inconsistent ones are refused. Damage
 * is done to copies, so the embedded bytes stay as they are for the other tests. Where a changed
 * model still loads, a recognizer runs on it to show that its answers stay in range.
 */
#include "recognizer/NgramModel.h"
#include "recognizer/NgramRecognizer.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace tavelle {
namespace {

TEST(NgramModel, EmbeddedModelLoads) {
    auto loaded = NgramModel::fromBytes(NgramModel::embeddedBytes());
    ASSERT_TRUE(loaded) << loaded.error();
    std::set<std::string> codes;
    for (size_t c = 0; c < loaded->classCount(); ++c)
        codes.insert(loaded->code(c));
    for (const char* code : {"de", "en", "nl", "da", "sv", "fr", "es", "it", "af", "pl"})
        EXPECT_TRUE(codes.contains(code)) << code;
    EXPECT_EQ(NgramModel::embedded().classCount(), loaded->classCount());
}

TEST(NgramModel, UnalignedBytesLoadTheSameModel) {
    const auto bytes = NgramModel::embeddedBytes();
    // The spare byte in front moves the model to an odd address, where reading wider integers
    // straight through a pointer would not be allowed.
    std::vector<std::byte> shifted(bytes.size() + 1);
    std::copy(bytes.begin(), bytes.end(), shifted.begin() + 1);
    auto loaded = NgramModel::fromBytes(std::span(shifted).subspan(1));
    ASSERT_TRUE(loaded) << loaded.error();
    auto recognizer = makeNgramRecognizer(*loaded);
    recognizer->processString("Das ist ein kurzer deutscher Satz");
    auto reference = makeNgramRecognizer();
    reference->processString("Das ist ein kurzer deutscher Satz");
    EXPECT_EQ(recognizer->languageHypotheses(10), reference->languageHypotheses(10));
}

TEST(NgramModel, DamagedBytesAreRejected) {
    const auto bytes = NgramModel::embeddedBytes();
    std::vector<std::byte> copy(bytes.begin(), bytes.end());
    EXPECT_FALSE(NgramModel::fromBytes({}));
    // 3 and 20 end inside the fixed header, 100 inside the class table; the last length lacks a
    // single byte.
    for (size_t length :
         {size_t{3}, size_t{20}, size_t{100}, size_t{5000}, copy.size() / 2, copy.size() - 1})
        EXPECT_FALSE(NgramModel::fromBytes(std::span(copy).first(length))) << length;

    auto damaged = copy;
    damaged[0] = std::byte{'X'};
    EXPECT_FALSE(NgramModel::fromBytes(damaged));

    // The size must fit exactly, so one byte too many is refused as well.
    damaged = copy;
    damaged.push_back(std::byte{0});
    EXPECT_FALSE(NgramModel::fromBytes(damaged));

    // A bucket beyond the records: the directory sits right after the fixed header (32
    // bytes), the class table (per class its code, two priors and six floors: 40 bytes) and
    // the table header.
    const size_t classes = size_t(copy[8]) | size_t(copy[9]) << 8;
    const size_t firstKeyStart = 32 + classes * 40 + 24;
    damaged = copy;
    // Skips the first 4-byte entry and sets the top byte of the second, which makes it at least
    // 0x7F000000, far beyond the records.
    damaged[firstKeyStart + 4 + 3] = std::byte{0x7F};
    EXPECT_FALSE(NgramModel::fromBytes(damaged));
}

TEST(NgramModel, EveryByteFlipStaysSafe) {
    const auto bytes = NgramModel::embeddedBytes();
    std::vector<std::byte> copy(bytes.begin(), bytes.end());
    // Flip single bytes across the header and class table; whatever loads must answer.
    for (size_t at = 0; at < std::min<size_t>(copy.size(), 2000); at += 7) {
        auto damaged = copy;
        // The XOR changes the byte whatever its value. Steps of 7 share no factor with the 40-byte
        // class records, so the hits fall on different places within them.
        damaged[at] ^= std::byte{0xA5};
        auto loaded = NgramModel::fromBytes(damaged);
        if (!loaded)
            continue;
        auto recognizer = makeNgramRecognizer(*loaded);
        recognizer->processString("Ein Satz und a sentence");
        // Written as one condition that also fails for NaN.
        for (const auto& [code, p] : recognizer->languageHypotheses(10))
            EXPECT_TRUE(p >= 0.0 && p <= 1.0) << at;
    }
}

} // namespace
} // namespace tavelle
