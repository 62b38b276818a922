/*
 * Loads a table of hashed n-grams from a byte image and turns the keys found in a text into a
 * probability per class. fromBytes reads header, class data and tables in file order and keeps
 * pointers to the tables inside the bytes. addBonuses looks a key up in the dense table first and
 * in the bucketed records second, adding what it finds to per-class sums. probabilities then
 * combines those sums with the caller's feature counts. The sums live with the caller, who must
 * zero them before a new text.
 */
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
constexpr uint32_t formatVersion = 9;
constexpr size_t codeBytes = 8;

// A bounds-checked cursor over the bytes. offset_ never passes the size, so the subtractions below
// cannot wrap; a failed call leaves the position where it was.
class Reader {
public:
    explicit Reader(std::span<const std::byte> bytes) : bytes_(bytes) {}

    template <class T> bool read(T& value) {
        if (bytes_.size() - offset_ < sizeof(T))
            return false;
        // Copying instead of casting lets a field sit at any address.
        std::memcpy(&value, bytes_.data() + offset_, sizeof(T));
        offset_ += sizeof(T);
        return true;
    }
    // A view of `count` values of T in place; the caller has checked the alignment.
    template <class T> const T* view(size_t count) {
        // Dividing the remaining size, rather than multiplying count, keeps a huge count from
        // overflowing past the check.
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
__attribute__((target_clones("avx2", "default"))) void
addRow(const uint8_t* __restrict row, uint32_t width, uint16_t* __restrict bonus) {
    // The 16-bit sums wrap silently, so a caller may add at most 257 rows (257 * 255 = 65535)
    // before it calls flush.
    for (uint32_t c = 0; c < width; ++c)
        bonus[c] = static_cast<uint16_t>(bonus[c] + row[c]);
}

// Zeroing partial here is what lets the next chunk of keys start from empty sums.
__attribute__((target_clones("avx2", "default"))) void
flush(uint16_t* __restrict partial, uint32_t width, int32_t* __restrict bonus) {
    for (uint32_t c = 0; c < width; ++c) {
        bonus[c] += partial[c];
        partial[c] = 0;
    }
}

} // namespace

Expected<NgramModel> NgramModel::fromBytes(std::span<const std::byte> bytes) {
    using Failure = Expected<NgramModel>;
    NgramModel model;
    if (reinterpret_cast<uintptr_t>(bytes.data()) % alignof(uint32_t) != 0) {
        // Rounds up to whole words: 10 bytes take 3. Moving the model hands over the vector's heap
        // buffer, so table pointers into it stay valid.
        model.alignedCopy_.resize((bytes.size() + 3) / 4);
        std::memcpy(model.alignedCopy_.data(), bytes.data(), bytes.size());
        bytes =
            std::span(reinterpret_cast<const std::byte*>(model.alignedCopy_.data()), bytes.size());
    }
    Reader reader(bytes);
    char head[4];
    uint32_t version = 0;
    uint16_t classes = 0;
    uint8_t orderMask = 0;
    uint8_t orders = 0;
    if (!reader.read(head) || std::memcmp(head, magic, sizeof magic) != 0)
        return Failure::failure("not an n-gram model");
    if (!reader.read(version) || version != formatVersion)
        return Failure::failure("unknown model version");
    if (!reader.read(classes) || !reader.read(orderMask) || !reader.read(orders) ||
        !reader.read(model.step_) || !reader.read(model.alpha_) || !reader.read(model.exponent_) ||
        !reader.read(model.wordWeight_) || !reader.read(model.wordWeightPerWord_))
        return Failure::failure("truncated model header");
    // A class index has to fit the single byte it gets in a record. Bits 0 to 4 of orderMask stand
    // for n-gram lengths 1 to 5 and bit 5 for whole words, so a model with words alone is refused,
    // as is one with a higher bit set.
    if (classes == 0 || classes > 254 || orders != maxOrder || (orderMask & 0x1F) == 0 ||
        orderMask >> featureKinds != 0)
        return Failure::failure("unsupported model shape");
    model.orderMask_ = orderMask;
    if (!std::isfinite(model.step_) || !std::isfinite(model.alpha_) ||
        !std::isfinite(model.exponent_) || !std::isfinite(model.wordWeight_) ||
        !std::isfinite(model.wordWeightPerWord_))
        return Failure::failure("bad model parameters");
    for (uint16_t c = 0; c < classes; ++c) {
        char code[codeBytes];
        if (!reader.read(code))
            return Failure::failure("truncated class codes");
        // A name that fills all 8 bytes has no terminating zero, hence the bounded length.
        std::string name(code, strnlen(code, codeBytes));
        if (name.empty())
            return Failure::failure("class without a name");
        const std::string reported = name.substr(0, name.find('-'));
        auto known = std::find(model.reported_.begin(), model.reported_.end(), reported);
        // For a new name this index equals the current size, which is the slot the push_back below
        // fills. "und-cyrl" and a later "und-arab" both reduce to "und" and share one index.
        model.reportedOf_.push_back(size_t(known - model.reported_.begin()));
        if (known == model.reported_.end())
            model.reported_.push_back(reported);
        model.codes_.push_back(std::move(name));
    }
    for (uint16_t c = 0; c < classes; ++c) {
        float bias = 0;
        float shortBias = 0;
        std::array<float, featureKinds> floors{};
        if (!reader.read(bias) || !reader.read(shortBias) || !reader.read(floors))
            return Failure::failure("truncated class table");
        if (!std::isfinite(bias) || !std::isfinite(shortBias) ||
            !std::all_of(floors.begin(), floors.end(), [](float f) { return std::isfinite(f); }))
            return Failure::failure("bad class table");
        model.bias_.push_back(bias);
        model.shortBias_.push_back(shortBias);
        model.floors_.push_back(floors);
    }
    uint32_t keys = 0;
    uint32_t recordBytes = 0;
    uint32_t denseBits = 0;
    uint32_t rows = 0;
    if (!reader.read(model.bucketBits_) || !reader.read(keys) || !reader.read(recordBytes) ||
        !reader.read(model.rowWidth_) || !reader.read(denseBits) || !reader.read(rows))
        return Failure::failure("truncated table header");
    // At least one bucket bit is needed because addBonuses shifts a 32-bit key by 32 -
    // bucketBits_, and a shift by 32 is undefined.
    if (model.bucketBits_ < 1 || model.bucketBits_ > 24 || denseBits < 1 || denseBits > 24)
        return Failure::failure("bad table size");
    // 256 is the size of the partial sums in addBonuses, which are added and flushed over the full
    // row width.
    if (model.rowWidth_ % 16 != 0 || model.rowWidth_ < classes || model.rowWidth_ > 256)
        return Failure::failure("bad row width");
    const size_t buckets = size_t{1} << model.bucketBits_;
    const size_t slots = size_t{1} << denseBits;
    model.denseMask_ = uint32_t(slots - 1);
    // Everything read so far has a total size divisible by 4, so the 32-bit views are aligned once
    // the start is. The extra directory entry gives the last bucket an end.
    model.directory_ = reader.view<uint32_t>(buckets + 1);
    // The records are padded to a multiple of 4 (5 bytes occupy 8) to keep the dense slots after
    // them aligned.
    model.records_ = reader.view<uint8_t>((size_t{recordBytes} + 3) / 4 * 4);
    model.denseSlots_ = reader.view<uint32_t>(2 * slots);
    model.rows_ = reader.view<uint8_t>(size_t{rows} * model.rowWidth_);
    if (!model.directory_ || !model.records_ || !model.denseSlots_ || !model.rows_ ||
        !reader.atEnd())
        return Failure::failure("truncated table");
    // Every later lookup trusts the tables, so check them all once here.
    if (model.directory_[0] != 0 || model.directory_[buckets] != recordBytes)
        return Failure::failure("inconsistent directory");
    uint64_t seen = 0;
    for (size_t b = 0; b < buckets; ++b) {
        uint32_t at = model.directory_[b];
        const uint32_t end = model.directory_[b + 1];
        if (at > end)
            return Failure::failure("inconsistent directory");
        // A record is a 2-byte fingerprint, a count, and that many pairs of class and bonus: with
        // a count of 2 it takes 3 + 4 = 7 bytes.
        while (at < end) {
            if (end - at < 3)
                return Failure::failure("truncated record");
            const uint8_t count = model.records_[at + 2];
            at += 3;
            ++seen;
            if (end - at < 2u * count)
                return Failure::failure("truncated record");
            for (uint32_t last = at + 2u * count; at < last; at += 2) {
                // addRecord uses this byte as an index into the sums without testing it again.
                if (model.records_[at] >= classes)
                    return Failure::failure("entry of an unknown class");
            }
        }
    }
    if (seen != keys)
        return Failure::failure("inconsistent key count");
    bool hasFreeSlot = false;
    for (size_t slot = 0; slot < slots; ++slot) {
        const uint32_t key = model.denseSlots_[2 * slot];
        hasFreeSlot |= key == 0;
        if (key != 0 && model.denseSlots_[2 * slot + 1] >= rows)
            return Failure::failure("dense row out of range");
    }
    // A lookup probes until it meets a free slot.
    if (!hasFreeSlot)
        return Failure::failure("dense table without a free slot");
    // Bonuses of padding slots would land in no class; they must be zero.
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* row = model.rows_ + size_t{r} * model.rowWidth_;
        if (std::any_of(row + classes, row + model.rowWidth_, [](uint8_t b) { return b != 0; }))
            return Failure::failure("dense row with bonus beyond the classes");
    }
    return model;
}

std::span<const std::byte> NgramModel::embeddedBytes() {
    // The end symbol directly follows the file's last byte, so the distance between the two is the
    // file size.
    const auto* begin = reinterpret_cast<const std::byte*>(tavelleNgramModel);
    const auto* end = reinterpret_cast<const std::byte*>(tavelleNgramModelEnd);
    return std::span(begin, end);
}

const NgramModel& NgramModel::embedded() {
    // Loaded on the first call and shared afterwards; the language makes concurrent first calls
    // wait for the one initialization.
    static const NgramModel model = [] {
        auto loaded = fromBytes(embeddedBytes());
        // The embedded model is checked by the tests; an unreadable one leaves a model
        // without classes, which answers every text with no hypotheses.
        return loaded ? std::move(loaded).value() : NgramModel();
    }();
    return model;
}

// Adds to what bonus already holds. A key that occurs twice counts twice, and one found in neither
// table adds nothing.
void NgramModel::addBonuses(std::span<const uint32_t> keys, std::vector<int32_t>& bonus) const {
    if (!directory_)
        return;
    // The top bits of a key choose its bucket: with 10 bucket bits the shift is 22.
    const uint32_t shift = 32 - bucketBits_;
    // Each lookup is a few dependent reads far apart in the tables; asking for all of them
    // ahead lets the memory system fetch them side by side.
    for (uint32_t key : keys) {
        __builtin_prefetch(denseSlots_ + 2 * (key & denseMask_));
        __builtin_prefetch(directory_ + (key >> shift));
    }
    // Bonuses of up to 255 per key add up in 16 bits for a chunk of keys, then move on
    // to the 32-bit sums: half the memory traffic of adding to those directly.
    constexpr size_t chunk = 64;
    static_assert(chunk * 255 <= UINT16_MAX);
    std::array<const uint8_t*, chunk> rows;
    std::array<const uint8_t*, chunk> starts;
    std::array<const uint8_t*, chunk> ends;
    alignas(32) std::array<uint16_t, 256> partial{};
    // 150 keys go through as chunks of 64, 64 and 22. In each, the first pass locates and
    // prefetches the data and the second reads it, giving the fetches time to overlap.
    for (size_t from = 0; from < keys.size(); from += chunk) {
        const size_t n = std::min(chunk, keys.size() - from);
        for (size_t i = 0; i < n; ++i) {
            const uint32_t key = keys[from + i];
            rows[i] = denseRow(key);
            if (rows[i]) {
                __builtin_prefetch(rows[i]);
                // starts and ends stay unset for this key; the second pass tests rows first and
                // does not touch them.
                continue;
            }
            const uint32_t bucket = key >> shift;
            starts[i] = records_ + directory_[bucket];
            ends[i] = records_ + directory_[bucket + 1];
            __builtin_prefetch(starts[i]);
        }
        for (size_t i = 0; i < n; ++i) {
            if (rows[i])
                addRow(rows[i], rowWidth_, partial.data());
            else
                addRecord(starts[i], ends[i], static_cast<uint16_t>(keys[from + i] & 0xFFFF),
                          partial.data());
        }
        flush(partial.data(), rowWidth_, bonus.data());
    }
}

const uint8_t* NgramModel::denseRow(uint32_t key) const {
    // Key 0 would match a free slot, so it is looked up in the records only.
    if (key == 0)
        return nullptr;
    // Linear probing that wraps at the end: with a mask of 7, key 15 starts at slot 7 and goes on
    // to slot 0.
    for (uint32_t slot = key & denseMask_;; slot = (slot + 1) & denseMask_) {
        const uint32_t found = denseSlots_[2 * slot];
        // Widened before multiplying so that a large row number cannot overflow 32 bits.
        if (found == key)
            return rows_ + size_t{denseSlots_[2 * slot + 1]} * rowWidth_;
        if (found == 0)
            return nullptr;
    }
}

// Walks one bucket's records up to the first matching fingerprint. Bytes 34 12 02 00 0A 03 07
// (hex) match 0x1234 and add 10 to class 0 and 7 to class 3. Only the bucket bits and the low 16
// bits of the key are compared, so with fewer than 16 bucket bits two different keys can share a
// record.
void NgramModel::addRecord(const uint8_t* at, const uint8_t* end, uint16_t fingerprint,
                           uint16_t* bonus) const {
    while (at < end) {
        const auto print = static_cast<uint16_t>(at[0] | at[1] << 8);
        const uint8_t count = at[2];
        at += 3;
        if (print == fingerprint) {
            for (const uint8_t* last = at + 2u * count; at < last; at += 2)
                bonus[at[0]] = static_cast<uint16_t>(bonus[at[0]] + at[1]);
            return;
        }
        at += 2u * count;
    }
}

// Scores every class linearly, then normalizes the exponentials to a sum of 1. Each feature brings
// a class its floor for that kind, and the bonuses come on top, so a key unknown to a class still
// counts through the floor. Without features all results are 0.
void NgramModel::probabilities(const std::array<int32_t, featureKinds>& counts,
                               const std::vector<int32_t>& bonus,
                               const std::vector<int32_t>& wordBonus,
                               std::vector<double>& out) const {
    const size_t classes = codes_.size();
    out.assign(classes, 0.0);
    int32_t features = 0;
    for (int32_t n : counts)
        features += n;
    if (features == 0 || classes == 0)
        return;
    // Damps long texts: with an exponent of 0.5, 100 features divide alpha_ by 10. Words count as
    // features here too.
    const double scale = alpha_ / std::pow(std::max(1.0, double(features)), double(exponent_));
    // On few words each word says more, and the prior weighs more.
    const double words = std::max(1, counts[wordKind]);
    // With a base weight of 1 and 2 per word, a single word weighs 3 and each of four words 1.5.
    const double wordWeight = double(wordWeight_) + double(wordWeightPerWord_) / words;
    // Lists the n-gram lengths that occurred, so the loop over classes skips the rest.
    std::array<int, featureKinds> used{};
    int usedCount = 0;
    for (int o = 0; o < maxOrder; ++o) {
        if (counts[o] != 0)
            used[usedCount++] = o;
    }
    double top = -INFINITY;
    for (size_t c = 0; c < classes; ++c) {
        double score = bonus[c] * double(step_);
        for (int u = 0; u < usedCount; ++u)
            score += counts[used[u]] * double(floors_[c][used[u]]);
        if (counts[wordKind] != 0)
            score += wordWeight * (wordBonus[c] * double(step_) +
                                   counts[wordKind] * double(floors_[c][wordKind]));
        out[c] = scale * score + bias_[c] + shortBias_[c] / words;
        // std::max keeps top when the new score is NaN, so top stays -INFINITY if no class gets a
        // usable score.
        top = std::max(top, out[c]);
    }
    if (!std::isfinite(top)) {
        out.assign(classes, 0.0);
        return;
    }
    double total = 0;
    // Classes this far below the best add nothing a caller could see.
    constexpr double ignored = -20;
    for (double& p : out) {
        // Subtracting top makes the best class exp(0) = 1, which rules out overflow there and a
        // zero total. Scores 2 and 1 become 1 and 0.368, and after the division about 0.73 and
        // 0.27.
        p = p - top < ignored ? 0.0 : double(std::exp(float(p - top)));
        total += p;
    }
    // A NaN score makes the total NaN, and then this test turns every class to 0.
    for (double& p : out)
        p = std::isfinite(p / total) ? p / total : 0.0;
}

} // namespace tavelle
