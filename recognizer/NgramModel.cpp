#include "recognizer/NgramModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
// Placed by EmbeddedModel.cpp from recognizer/model/.
extern const unsigned char tavelleNgramModel[];
extern const unsigned char tavelleNgramModelEnd[];
}

namespace tavelle {

namespace {

constexpr char magic[4] = {'T', 'V', 'N', 'G'};
constexpr uint32_t formatVersion = 3;
// A key's count byte with this value: its one entry pair is the index of a dense row.
constexpr uint8_t denseMark = 0xFF;
constexpr size_t codeBytes = 8;

class Reader {
public:
    explicit Reader(std::span<const std::byte> bytes) : bytes_(bytes) {}

    template <class T> bool read(T& value) {
        if (bytes_.size() - offset_ < sizeof(T))
            return false;
        std::memcpy(&value, bytes_.data() + offset_, sizeof(T));
        offset_ += sizeof(T);
        return true;
    }
    // A view of `count` values of T in place; the caller has checked the alignment.
    template <class T> const T* view(size_t count) {
        if (count > (bytes_.size() - offset_) / sizeof(T))
            return nullptr;
        const auto* at = reinterpret_cast<const T*>(bytes_.data() + offset_);
        offset_ += count * sizeof(T);
        return at;
    }
    bool skip(size_t count) {
        if (bytes_.size() - offset_ < count)
            return false;
        offset_ += count;
        return true;
    }
    size_t offset() const { return offset_; }
    bool atEnd() const { return offset_ == bytes_.size(); }

private:
    std::span<const std::byte> bytes_;
    size_t offset_ = 0;
};

// Kept apart so the compiler vectorises it: most of the work for common n-grams.
void addRow(const uint8_t* __restrict row, uint32_t width, int32_t* __restrict bonus) {
    for (uint32_t c = 0; c < width; ++c)
        bonus[c] += row[c];
}

} // namespace

uint32_t NgramModel::keyOf(std::span<const uint8_t> utf8) {
    uint32_t h = 0x811C9DC5u;
    for (uint8_t b : utf8) {
        h ^= b;
        h *= 0x01000193u;
    }
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

Expected<NgramModel> NgramModel::fromBytes(std::span<const std::byte> bytes) {
    using Failure = Expected<NgramModel>;
    NgramModel model;
    if (reinterpret_cast<uintptr_t>(bytes.data()) % alignof(uint32_t) != 0) {
        model.alignedCopy_.resize((bytes.size() + 3) / 4);
        std::memcpy(model.alignedCopy_.data(), bytes.data(), bytes.size());
        bytes = std::span(reinterpret_cast<const std::byte*>(model.alignedCopy_.data()),
                          bytes.size());
    }
    Reader reader(bytes);
    char head[4];
    uint32_t version = 0;
    uint16_t classes = 0;
    uint16_t orders = 0;
    if (!reader.read(head) || std::memcmp(head, magic, sizeof magic) != 0)
        return Failure::failure("not an n-gram model");
    if (!reader.read(version) || version != formatVersion)
        return Failure::failure("unknown model version");
    if (!reader.read(classes) || !reader.read(orders) || !reader.read(model.step_) ||
        !reader.read(model.alpha_) || !reader.read(model.exponent_))
        return Failure::failure("truncated model header");
    if (classes == 0 || classes > 255 || orders != maxOrder)
        return Failure::failure("unsupported model shape");
    if (!std::isfinite(model.step_) || !std::isfinite(model.alpha_) ||
        !std::isfinite(model.exponent_))
        return Failure::failure("bad model parameters");
    for (uint16_t c = 0; c < classes; ++c) {
        char code[codeBytes];
        if (!reader.read(code))
            return Failure::failure("truncated class codes");
        model.codes_.emplace_back(code, strnlen(code, codeBytes));
    }
    for (uint16_t c = 0; c < classes; ++c) {
        float bias = 0;
        std::array<float, maxOrder> floors{};
        if (!reader.read(bias) || !reader.read(floors))
            return Failure::failure("truncated class table");
        if (!std::isfinite(bias) ||
            !std::all_of(floors.begin(), floors.end(), [](float f) { return std::isfinite(f); }))
            return Failure::failure("bad class table");
        model.bias_.push_back(bias);
        model.floors_.push_back(floors);
    }
    uint32_t keys = 0;
    uint32_t recordBytes = 0;
    uint32_t rows = 0;
    if (!reader.read(model.bucketBits_) || !reader.read(keys) || !reader.read(recordBytes) ||
        !reader.read(model.rowWidth_) || !reader.read(rows))
        return Failure::failure("truncated table header");
    if (model.bucketBits_ < 1 || model.bucketBits_ > 24)
        return Failure::failure("bad bucket count");
    if (model.rowWidth_ % 16 != 0 || model.rowWidth_ < classes || model.rowWidth_ > 256)
        return Failure::failure("bad row width");
    const size_t buckets = size_t{1} << model.bucketBits_;
    model.directory_ = reader.view<uint32_t>(buckets + 1);
    model.records_ = reader.view<uint8_t>((size_t{recordBytes} + 3) / 4 * 4);
    model.rows_ = reader.view<uint8_t>(size_t{rows} * model.rowWidth_);
    if (!model.directory_ || !model.records_ || !model.rows_ || !reader.atEnd())
        return Failure::failure("truncated table");
    // Every later lookup trusts the records, so walk them all once here.
    if (model.directory_[0] != 0 || model.directory_[buckets] != recordBytes)
        return Failure::failure("inconsistent directory");
    uint64_t seen = 0;
    for (size_t b = 0; b < buckets; ++b) {
        uint32_t at = model.directory_[b];
        const uint32_t end = model.directory_[b + 1];
        if (at > end)
            return Failure::failure("inconsistent directory");
        while (at < end) {
            if (end - at < 3)
                return Failure::failure("truncated record");
            const uint8_t count = model.records_[at + 2];
            at += 3;
            ++seen;
            if (count == denseMark) {
                uint32_t row = 0;
                if (end - at < 4)
                    return Failure::failure("truncated record");
                std::memcpy(&row, model.records_ + at, sizeof row);
                if (row >= rows)
                    return Failure::failure("dense row out of range");
                at += 4;
                continue;
            }
            if (end - at < 2u * count)
                return Failure::failure("truncated record");
            for (uint32_t last = at + 2u * count; at < last; at += 2) {
                if (model.records_[at] >= classes)
                    return Failure::failure("entry of an unknown class");
            }
        }
    }
    if (seen != keys)
        return Failure::failure("inconsistent key count");
    // Bonuses of padding slots would land in no class; they must be zero.
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* row = model.rows_ + size_t{r} * model.rowWidth_;
        if (std::any_of(row + classes, row + model.rowWidth_, [](uint8_t b) { return b != 0; }))
            return Failure::failure("dense row with bonus beyond the classes");
    }
    return model;
}

std::span<const std::byte> NgramModel::embeddedBytes() {
    const auto* begin = reinterpret_cast<const std::byte*>(tavelleNgramModel);
    const auto* end = reinterpret_cast<const std::byte*>(tavelleNgramModelEnd);
    return std::span(begin, end);
}

const NgramModel& NgramModel::embedded() {
    static const NgramModel model = [] {
        auto loaded = fromBytes(embeddedBytes());
        // The embedded model is checked by the tests; an unreadable one leaves a model
        // without classes, which answers every text with no hypotheses.
        return loaded ? std::move(loaded).value() : NgramModel();
    }();
    return model;
}

void NgramModel::addBonus(uint32_t key, std::vector<int32_t>& bonus) const {
    if (!directory_)
        return;
    const uint32_t bucket = key >> (32 - bucketBits_);
    const auto fingerprint = static_cast<uint16_t>(key & 0xFFFF);
    const uint8_t* at = records_ + directory_[bucket];
    const uint8_t* const end = records_ + directory_[bucket + 1];
    while (at < end) {
        const auto print = static_cast<uint16_t>(at[0] | at[1] << 8);
        const uint8_t count = at[2];
        at += 3;
        if (count == denseMark) {
            if (print == fingerprint) {
                uint32_t row = 0;
                std::memcpy(&row, at, sizeof row);
                addRow(rows_ + size_t{row} * rowWidth_, rowWidth_, bonus.data());
                return;
            }
            at += 4;
            continue;
        }
        if (print == fingerprint) {
            for (const uint8_t* last = at + 2u * count; at < last; at += 2)
                bonus[at[0]] += at[1];
            return;
        }
        at += 2u * count;
    }
}

void NgramModel::probabilities(const std::array<int32_t, maxOrder>& counts,
                               const std::vector<int32_t>& bonus,
                               std::vector<double>& out) const {
    const size_t classes = codes_.size();
    out.assign(classes, 0.0);
    int32_t features = 0;
    for (int32_t n : counts)
        features += n;
    if (features == 0 || classes == 0)
        return;
    const double scale = alpha_ / std::pow(std::max(1.0, double(features)), double(exponent_));
    double top = -INFINITY;
    for (size_t c = 0; c < classes; ++c) {
        double score = bonus[c] * double(step_);
        for (int o = 0; o < maxOrder; ++o)
            score += counts[o] * double(floors_[c][o]);
        out[c] = scale * score + bias_[c];
        top = std::max(top, out[c]);
    }
    if (!std::isfinite(top)) {
        out.assign(classes, 0.0);
        return;
    }
    double total = 0;
    for (double& p : out) {
        p = std::exp(p - top);
        total += p;
    }
    for (double& p : out)
        p = std::isfinite(p / total) ? p / total : 0.0;
}

} // namespace tavelle
