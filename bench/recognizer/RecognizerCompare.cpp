// Prints, for the n-gram recognizer and for CLD2 side by side, how often each is
// confidently right or wrong on German and English snippets, how often it is falsely
// confident on other languages, its calibration error and its median time per call.
//
// usage: recognizer_compare [--mistakes] SNIPPETS.tsv [MODEL.bin]
// Each snippet line: language <TAB> length class <TAB> text.

#include "core/Unicode.h"
#include "recognizer/NgramModel.h"
#include "recognizer/NgramRecognizer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cld2/public/compact_lang_det.h>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace tavelle;
using Clock = std::chrono::steady_clock;

struct Snippet {
    std::string language;
    std::string lengthClass;
    std::string text;
    // Counted in main() by segment, not by byte; confident() depends on it.
    size_t letters = 0;
};

// A language the recognizer did not name keeps 0, so both recognizers can be judged the same way.
struct Answer {
    double german = 0;
    double english = 0;
};

// The thresholds the language resolver applies by default.
bool confident(double confidence, size_t letters) {
    // Short texts need more certainty: 10 letters at 0.7 are not enough, 10 at 0.95 are, and 25
    // pass from 0.6. Below 6 letters no confidence suffices.
    return (letters >= 20 && confidence >= 0.6) || (letters >= 6 && confidence >= 0.9);
}

// Languages reported in their own column; anything else that is neither German nor English counts
// as extra. The heading printed in main() repeats this list and must be changed with it.
const std::set<std::string> thirdLanguages = {"fr", "nl", "da", "sv", "es", "it"};

// Raw counts, turned into percentages when printed. right and wrong need not add up to targets,
// because an unsure answer counts as neither.
struct Figures {
    size_t targets = 0, right = 0, wrong = 0;
    size_t third = 0, thirdConfident = 0;
    size_t extra = 0, extraConfident = 0;
    double ece = 0;
    double medianMicros = 0;
};

// Set by --mistakes: every confident mistake is printed to standard error.
bool printMistakes = false;

// Asks once per snippet and times that call alone. German and English snippets feed the right and
// wrong counts and the calibration error; for other languages only false confidence matters.
Figures judge(const std::vector<const Snippet*>& snippets,
              const std::function<Answer(const std::string&)>& ask, const char* who) {
    Figures f;
    constexpr int bins = 10;
    std::array<double, bins> confidenceSum{}, correctSum{};
    std::array<size_t, bins> binCount{};
    std::vector<double> micros;
    micros.reserve(snippets.size());
    for (const Snippet* s : snippets) {
        const auto start = Clock::now();
        const Answer a = ask(s->text);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        // A tie, including 0 against 0, counts as English.
        const bool german = a.german > a.english;
        const double confidence = std::max(a.german, a.english);
        const bool sure = confident(confidence, s->letters);
        // For a snippet in another language the comparison is always true, so any confident answer
        // to it is printed as a mistake.
        if (printMistakes && sure && s->language != (german ? "de" : "en"))
            std::fprintf(stderr, "%s\t%s\t%s as %s %.3f\t%s\n", who, s->lengthClass.c_str(),
                         s->language.c_str(), german ? "de" : "en", confidence, s->text.c_str());
        if (s->language == "de" || s->language == "en") {
            const bool correct = (s->language == "de") == german;
            ++f.targets;
            f.right += sure && correct;
            f.wrong += sure && !correct;
            // Ten bins of width 0.1: a confidence of 0.97 falls into bin 9, and 1.0 would give 10,
            // so it is held at 9.
            const int bin = std::min(bins - 1, int(confidence * bins));
            confidenceSum[bin] += confidence;
            correctSum[bin] += correct;
            ++binCount[bin];
        } else if (thirdLanguages.contains(s->language)) {
            ++f.third;
            f.thirdConfident += sure;
        } else {
            ++f.extra;
            f.extraConfident += sure;
        }
    }
    for (int b = 0; b < bins; ++b) {
        // The sums stand in for a bin's averages weighted by its share of the targets. With 20
        // targets, a bin of 10 at confidence 0.9 with 8 correct adds |9 - 8| / 20 = 0.05. A filled
        // bin implies at least one target, so the division is sound.
        if (binCount[b])
            f.ece += std::abs(confidenceSum[b] - correctSum[b]) / double(f.targets);
    }
    std::sort(micros.begin(), micros.end());
    // For an even count this is the upper of the two middle values: index 2 of 4.
    f.medianMicros = micros.empty() ? 0 : micros[micros.size() / 2];
    return f;
}

// An empty group gives 0 instead of a division by zero.
double percent(size_t part, size_t whole) { return whole ? 100.0 * part / whole : 0.0; }

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The number follows the six characters of the label; stol() skips the blanks before it
        // and stops at the unit.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    // No such line, as on a system without /proc. Both readings are then -1, and the growth
    // printed is 0.
    return -1;
}

// A file that cannot be opened yields an empty vector, which is left for the model loader to
// judge.
std::vector<std::byte> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(raw.size());
    std::transform(raw.begin(), raw.end(), bytes.begin(), [](char c) { return std::byte(c); });
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--mistakes") {
        printMistakes = true;
        // Drops the option, so that argv[1] is the snippet file and argv[2] the model whether or
        // not it was given.
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::cerr << "usage: recognizer_compare [--mistakes] SNIPPETS.tsv [MODEL.bin]\n";
        return 2;
    }

    // Taken before the model is loaded, so the growth covers the model, the recognizer and its
    // first call.
    const long residentBefore = residentKilobytes();
    const auto loadStart = Clock::now();
    std::optional<NgramModel> fileModel;
    std::vector<std::byte> fileBytes;
    if (argc > 2) {
        fileBytes = readFile(argv[2]);
        auto loaded = NgramModel::fromBytes(fileBytes);
        if (!loaded) {
            std::cerr << "cannot load " << argv[2] << ": " << loaded.error() << "\n";
            return 1;
        }
        fileModel = std::move(loaded).value();
    }
    // Refers to fileModel or to the embedded model without copying, so fileModel must stay
    // untouched from here on.
    const NgramModel& model = fileModel ? *fileModel : NgramModel::embedded();
    const double loadMillis =
        std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count();
    auto recognizer = makeNgramRecognizer(model);
    // Makes the first call before memory is read again, so whatever it allocates is included in
    // the growth.
    recognizer->processString("Warm-up: das ist ein Satz, and this is one.");
    const long residentAfter = residentKilobytes();

    std::ifstream in(argv[1]);
    std::vector<Snippet> snippets;
    std::string line;
    while (std::getline(in, line)) {
        const size_t a = line.find('\t');
        // Without a first tab the second search is skipped. In "de", tab, "words8", tab, text the
        // tabs are at 2 and 9, and the class is the 6 characters from 3. Lines with fewer than two
        // tabs are passed over; further tabs stay in the text.
        const size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos)
            continue;
        Snippet s{line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)};
        SegmentedText segmented(s.text);
        for (size_t i = 0; i < segmented.size(); ++i)
            s.letters += segmented.isLetter(i);
        snippets.push_back(std::move(s));
    }
    if (snippets.empty()) {
        std::cerr << "no snippets in " << argv[1] << "\n";
        return 1;
    }

    auto ngram = [&](const std::string& text) {
        // The recognizer accumulates what it is given, so without the reset an earlier snippet
        // would colour this answer.
        recognizer->reset();
        recognizer->processString(text);
        const auto hypotheses = recognizer->languageHypotheses(10);
        Answer a;
        // German or English may be absent from the hypotheses; find() leaves its score at 0 then.
        if (auto it = hypotheses.find("de"); it != hypotheses.end())
            a.german = it->second;
        if (auto it = hypotheses.find("en"); it != hypotheses.end())
            a.english = it->second;
        return a;
    };
    // CLD2 reports up to three languages with their percentage of the text. Scaled to 0 to 1, 97
    // becomes 0.97 and meets the same thresholds as the n-gram confidence.
    auto cld2 = [](const std::string& text) {
        CLD2::Language languages[3];
        int percents[3];
        int textBytes = 0;
        bool reliable = false;
        CLD2::DetectLanguageSummary(text.data(), int(text.size()), true, languages, percents,
                                    &textBytes, &reliable);
        Answer a;
        for (int i = 0; i < 3; ++i) {
            if (languages[i] == CLD2::GERMAN)
                a.german = percents[i] / 100.0;
            else if (languages[i] == CLD2::ENGLISH)
                a.english = percents[i] / 100.0;
        }
        return a;
    };

    // Holds pointers into snippets, which must not grow or be reordered from here on.
    std::map<std::string, std::vector<const Snippet*>> byClass;
    std::map<std::string, size_t> perLanguage;
    for (const Snippet& s : snippets) {
        byClass[s.lengthClass].push_back(&s);
        ++perLanguage[s.language];
    }

    std::printf("snippets: %zu (", snippets.size());
    for (const auto& [language, n] : perLanguage)
        std::printf(" %s %zu", language.c_str(), n);
    std::printf(" )\nthird languages: fr nl da sv es it; extra: all others in the file\n\n");
    std::printf("%-10s %-8s %8s %8s %8s %8s %7s %9s\n", "class", "who", "right%", "wrong%",
                "FC3rd%", "FCextra%", "ECE", "median µs");
    // Fixes the order of the rows. A snippet of any other class is counted in the first line of
    // output but appears in no row.
    const std::vector<std::string> order = {"words2-3", "words8", "paragraph"};
    for (const std::string& lengthClass : order) {
        // Looking up a class with no snippets adds an empty list, which is skipped.
        const auto& list = byClass[lengthClass];
        if (list.empty())
            continue;
        for (int who = 0; who < 2; ++who) {
            // Each timed twice: the first pass warms caches, the second is reported.
            const auto& ask = who == 0 ? std::function<Answer(const std::string&)>(ngram)
                                       : std::function<Answer(const std::string&)>(cld2);
            const char* name = who == 0 ? "Tavelle" : "CLD2";
            // Mistakes are silenced during the warm-up pass, so each is printed once, and the
            // caller's choice is restored for the pass that counts.
            const bool print = printMistakes;
            printMistakes = false;
            judge(list, ask, name);
            printMistakes = print;
            const Figures f = judge(list, ask, name);
            std::printf("%-10s %-8s %8.1f %8.2f %8.2f %8.2f %7.3f %9.2f\n", lengthClass.c_str(),
                        name, percent(f.right, f.targets),
                        percent(f.wrong, f.targets), percent(f.thirdConfident, f.third),
                        percent(f.extraConfident, f.extra), f.ece, f.medianMicros);
        }
    }
    // The size is that of the file when one was given, otherwise of the embedded model. The load
    // time includes reading the file, but not building the recognizer.
    std::printf("\nmodel: %zu bytes, %zu classes; load %.2f ms; resident growth %ld kB\n",
                argc > 2 ? fileBytes.size() : NgramModel::embeddedBytes().size(),
                model.classCount(), loadMillis, residentAfter - residentBefore);
    return 0;
}
