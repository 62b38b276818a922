// The recognizer's costs: reading (and checking) the built-in model, and one guess over the
// last 300 characters, among German and English and among a third language, German and
// English, as the resolver asks for a writer of that language.
#include "core/LanguageDetector.h"
#include "core/Unicode.h"
#include "recognizer/NgramModel.h"
#include "recognizer/NgramRecognizer.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

using namespace tavelle;

namespace {

// The loop stops at 320 characters or more, which leaves the subtraction below enough to take 300
// from. The piece must not be empty, or the loop would not end.
std::string repeatTo300(const std::string& piece) {
    std::string text;
    while (unicode::graphemeCount(text) < 320)
        text += piece;
    const SegmentedText s(text);
    return std::string(s.slice(s.size() - 300, s.size()));
}

struct Sample {
    const char* name;
    QuoteLanguage language;
    std::string text;
};

// Built on first use and kept for the whole run, so the references taken by the benchmarks stay
// valid. The position is the benchmark's argument: 0 is German, 3 is Polish.
const std::vector<Sample>& samples() {
    static const std::vector<Sample> all = {
        {"German", QuoteLanguage::german,
         repeatTo300("Er sagte, dass die Straße über die Brücke führt und wir später "
                     "zurückkommen würden. ")},
        {"English", QuoteLanguage::english,
         repeatTo300("She said that the road leads over the bridge and we would come back "
                     "later on. ")},
        {"French", QuoteLanguage::french,
         repeatTo300("Il a dit que la route passe par le pont et que nous reviendrions plus "
                     "tard. ")},
        {"Polish", QuoteLanguage::polish,
         repeatTo300("Powiedział, że droga prowadzi przez most i że wrócimy później. ")},
    };
    return all;
}

void loadModel(benchmark::State& state) {
    // Fetched once outside the loop, so the time is that of fromBytes() and of dropping the model
    // at the end of each iteration.
    const auto bytes = NgramModel::embeddedBytes();
    for (auto _ : state) {
        auto model = NgramModel::fromBytes(bytes);
        benchmark::DoNotOptimize(model.hasValue());
    }
    state.counters["model_bytes"] = double(bytes.size());
}

void guessAmongGermanAndEnglish(benchmark::State& state) {
    const Sample& sample = samples()[state.range(0)];
    // The recognizer is made before the timing starts; the loop measures guesses alone.
    LanguageDetector detector(makeNgramRecognizer());
    for (auto _ : state)
        benchmark::DoNotOptimize(detector.guess(sample.text));
    state.SetLabel(sample.name);
}

void guessAmongThree(benchmark::State& state) {
    const Sample& sample = samples()[state.range(0)];
    // Keeps the three candidates distinct: the Polish sample is guessed among Polish, German and
    // English, while the German and English samples get French as the third.
    const QuoteLanguage third =
        sample.language == QuoteLanguage::german || sample.language == QuoteLanguage::english
            ? QuoteLanguage::french
            : sample.language;
    const QuoteLanguage candidates[] = {third, QuoteLanguage::german, QuoteLanguage::english};
    LanguageDetector detector(makeNgramRecognizer());
    for (auto _ : state)
        benchmark::DoNotOptimize(detector.guess(sample.text, candidates));
    state.SetLabel(sample.name);
}

} // namespace

BENCHMARK(loadModel)->Unit(benchmark::kMillisecond);
// Both ends count, so the arguments 0 to 3 cover the four samples; a larger one would index past
// the end of samples().
BENCHMARK(guessAmongGermanAndEnglish)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(guessAmongThree)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
