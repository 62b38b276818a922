// The typing pipeline's cost per key: a whole decision over the fake platform (whose
// accessibility read costs next to nothing, so the figure leaves the real read out), and the
// key tap's work for a key that is no quote.
#include "core/QuoteEngine.h"
#include "platform/fake/FakePlatform.h"
#include "recognizer/NgramRecognizer.h"
#include "typing/KeyTap.h"
#include "typing/QuoteDecider.h"

#include <benchmark/benchmark.h>

using namespace tavelle;

namespace {

const char* const german =
    "Am Abend saßen wir noch lange auf der Terrasse und sprachen über die Reise, die wir im "
    "Sommer machen wollten. Meine Schwester meinte, dass wir zuerst nach Wien fahren sollten, "
    "weil sie dort eine Freundin hat, die uns die Stadt zeigen kann. Dann sagte sie leise: ";
const char* const english =
    "In the evening we sat on the terrace for a long time and talked about the trip we wanted "
    "to take in the summer. My sister thought that we should go to Vienna first, because she "
    "has a friend there who can show us the city. Then she said quietly, and with a smile: ";

// Quoted terms the recognition leaves out: each is blanked in a copy of the text.
const char* const germanTerms =
    "Wählen Sie im Menü „Datei“ den Eintrag „Exportieren“, dann „PDF“ und „Optionen“. Im "
    "Reiter „Allgemein“ stehen „Bereich“, „Bilder“, „Wasserzeichen“ und „Kommentare“; mit "
    "„Sicherheit“ setzen Sie ein Kennwort, und „Exportieren“ schreibt die Datei. Unter "
    "„Ansicht“ finden Sie „Zoom“, „Lineal“ und „Raster“, unter „Extras“ dann: ";

std::shared_ptr<LanguageDetector> detector() {
    return makeLanguageDetector();
}

void decide(benchmark::State& state, const char* text) {
    FakePlatform platform;
    platform.field.setText(text);
    QuoteDecider decider(platform.deciderPlatform(), detector(), nullptr);
    const std::string typed = platform.field.text(); // agrees with the field
    for (auto _ : state)
        benchmark::DoNotOptimize(decider.decide("\"", typed, platform.pid));
    state.SetLabel(std::to_string(platform.field.length()) + " characters");
}

// A closing single quote whose pairing rewrite looks past elisions to its opening.
void closeSingle(benchmark::State& state) {
    FakePlatform platform;
    platform.field.setText(std::string(english) + "the ’80s, ’n ’all of it");
    QuoteDecider decider(platform.deciderPlatform(), detector(), nullptr);
    const std::string typed = platform.field.text();
    size_t rewrites = 0;
    for (auto _ : state) {
        const auto decided = decider.decide("'", typed, platform.pid);
        rewrites += decided.edit && decided.edit->deleteCount > 0;
    }
    state.counters["rewrote"] = double(rewrites) / double(state.iterations());
    state.SetLabel(std::to_string(platform.field.length()) + " characters");
}

// The closing quote of a paragraph that opened with a quote in the system's language and
// turned out German: the decision that also rewrites the opening, the slowest there is.
void closeAndReviseOpening(benchmark::State& state) {
    FakePlatform platform;
    platform.preferredLanguages = {"en-US"};
    QuoteDecider decider(platform.deciderPlatform(), detector(), nullptr);
    const std::string quoted = std::string(german).substr(0, 250);
    size_t window = 0;
    size_t rewrites = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A window of its own each time, so that no remembered language decides the opening.
        platform.accessibility.window = std::to_string(++window);
        platform.field.setText("");
        const auto opening = decider.decide("\"", "", platform.pid);
        const std::string typed = opening.edit->insert + quoted;
        platform.field.setText(typed);
        state.ResumeTiming();
        const auto closing = decider.decide("\"", typed, platform.pid);
        rewrites += closing.edit && closing.edit->deleteCount > 0;
    }
    // The share of closing quotes that did rewrite their opening: 1 when the figure is right.
    state.counters["rewrote"] = double(rewrites) / double(state.iterations());
}

// The quote engine alone on the same text, to tell the pipeline's share from the core's.
void engineOnly(benchmark::State& state, const char* text) {
    const QuoteEngine engine;
    AppContext context;
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.decide("\"", text, context));
}

void nonQuoteKey(benchmark::State& state) {
    FakePlatform platform;
    QuoteDecider decider(platform.deciderPlatform(), detector(), nullptr);
    KeyTap tap(decider, platform.keys, platform.injector, DeadKeys(nullptr, nullptr));
    tap.start();
    KeyEvent event = platform.keyboard.character("e");
    event.pid = platform.pid;
    for (int i = 0; i < 400; ++i) // a full buffer, as in the middle of typing
        tap.keyDown(event);
    for (auto _ : state)
        benchmark::DoNotOptimize(tap.keyDown(event));
}

} // namespace

BENCHMARK_CAPTURE(decide, german300, german)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decide, english300, english)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decide, germanTerms300, germanTerms)->Unit(benchmark::kMicrosecond);
BENCHMARK(closeSingle)->Unit(benchmark::kMicrosecond);
BENCHMARK(closeAndReviseOpening)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(engineOnly, german300, german)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(engineOnly, english300, english)->Unit(benchmark::kMicrosecond);
BENCHMARK(nonQuoteKey)->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
