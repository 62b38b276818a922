// The decision's cost against one ICU grapheme pass over the same 300 characters, and the
// cost of one keystroke into a full typed buffer.
#include "core/QuoteEngine.h"
#include "core/TypedBuffer.h"
#include "core/Unicode.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/utext.h>

using namespace tavelle;

namespace {

// Counts characters as SegmentedText does, not bytes: 350 of them start the slice at 50, while a
// text of 120 starts at 0 and is returned whole.
std::string last300(const std::string& text) {
    const SegmentedText s(text);
    return std::string(s.slice(s.size() > 300 ? s.size() - 300 : 0, s.size()));
}

// Overshoots to at least 320 and then cuts from the front, so the sample may begin in the middle
// of a sentence but ends with a complete piece. An empty piece would never end the loop.
std::string repeatTo300(const std::string& piece) {
    std::string text;
    while (unicode::graphemeCount(text) < 320)
        text += piece;
    return last300(text);
}

// The texts are built on the first call and kept, so the references handed out stay valid. The
// index must be 0 to 3 and in the order of names.
const std::string& sample(int64_t kind) {
    static const std::string texts[] = {
        repeatTo300("Er sagte, dass die Straße über die Brücke führt und wir später "
                    "zurückkommen würden. "),
        repeatTo300("She said that the road leads over the bridge and we would come back "
                    "later on. "),
        repeatTo300("if (value == nullptr) { return map[key]; }\n    auto x = f(a, b); "),
        repeatTo300("„Hallo“, rief sie, ’s ist spät. He said “fine”, it’s Tina’s book ‚ja‘ "),
    };
    return texts[kind];
}

const char* names[] = {"German", "English", "Code", "Mixed"};

// One plain ICU character-break pass over the text, UTF-8 in.
int graphemePassOnce(icu::BreakIterator& iterator, const std::string& text) {
    // ICU calls return early once status holds an error, so one variable serves both calls.
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    iterator.setText(utext, status);
    int count = 0;
    // Counts boundaries, the one at 0 included: "abc" gives 0, 1, 2, 3 and so a count of 4.
    for (int32_t p = iterator.first(); p != icu::BreakIterator::DONE; p = iterator.next())
        ++count;
    // The iterator works on its own shallow clone of the UText, which still points into text; text
    // must stay alive during the walk above.
    utext_close(utext);
    return count;
}

// Times one decision, then as many grapheme passes, and reports their ratio.
void decide(benchmark::State& state) {
    const std::string& text = sample(state.range(0));
    const QuoteEngine engine;
    AppContext context;
    context.detectedLanguage = QuoteLanguage::german;
    context.rewritableCharacters = 300;
    const char* keys[] = {"'", "\""};
    // Picks the key, even for the apostrophe and odd for the double quote, and afterwards tells
    // how many decisions were made.
    size_t i = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.decide(keys[i++ & 1], text, context));
    const auto decided = std::chrono::steady_clock::now();

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Runs after the benchmark's own loop, so the library's reported time covers the decisions
    // alone; the steady_clock marks serve the counters.
    for (size_t k = 0; k < i; ++k)
        benchmark::DoNotOptimize(graphemePassOnce(*iterator, text));
    const auto passed = std::chrono::steady_clock::now();

    const double decideNs = std::chrono::duration<double, std::nano>(decided - started).count() / i;
    const double passNs = std::chrono::duration<double, std::nano>(passed - decided).count() / i;
    state.counters["decide_ns"] = decideNs;
    state.counters["graphemePass_ns"] = passNs;
    // Below 1 a decision is cheaper than a grapheme pass: 500 ns against 1000 ns gives 0.5.
    state.counters["ratio"] = decideNs / passNs;
    state.SetLabel(names[state.range(0)]);
}

// A writer of every language: the open-quote walks look for the marks of all twenty styles.
void decideAmongAllLanguages(benchmark::State& state) {
    const std::string& text = sample(state.range(0));
    std::vector<std::string> codes;
    for (QuoteLanguage language : allCases<QuoteLanguage>())
        codes.emplace_back(rawValue(language));
    // Rotates left by two, a b c d to c d a b, so the third language of the enumeration leads. A
    // case added before it would change which one that is.
    std::rotate(codes.begin(), codes.begin() + 2, codes.end()); // French first
    const QuoteEngine engine(CodeCheckTuning::standard(), QuoteStyles(codes));
    AppContext context;
    context.detectedLanguage = QuoteLanguage::french;
    context.rewritableCharacters = 300;
    const char* keys[] = {"'", "\""};
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.decide(keys[i++ & 1], text, context));
    state.SetLabel(names[state.range(0)]);
}

// The buffer is filled once, outside the timing, and keeps its content from one iteration to the
// next. Each iteration appends one of four keys in turn; "ü" is two bytes in UTF-8, so the cost of
// a longer character is part of the average.
void appendToFullBuffer(benchmark::State& state) {
    TypedBuffer buffer;
    buffer.append(sample(state.range(0)));
    const char* keys[] = {"a", "ü", " ", "e"};
    size_t i = 0;
    for (auto _ : state) {
        buffer.append(keys[i++ & 3]);
        benchmark::DoNotOptimize(buffer.text().data());
    }
    state.SetLabel(names[state.range(0)]);
}

} // namespace

// DenseRange includes both ends, so each benchmark runs for 0, 1, 2 and 3. A fifth sample needs an
// entry in texts and in names as well as a wider range here.
BENCHMARK(decide)->DenseRange(0, 3);
BENCHMARK(decideAmongAllLanguages)->DenseRange(0, 3);
BENCHMARK(appendToFullBuffer)->DenseRange(0, 3);
BENCHMARK_MAIN();
