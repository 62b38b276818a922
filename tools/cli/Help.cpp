#include "tools/cli/Help.h"

#include <array>
#include <utility>

namespace tavelle::cli {

namespace {

constexpr std::string_view convertHelp =
    R"(usage: tavelle-cli convert [--language auto|CODE] [--languages CODE,...] [--keyboard CODE]
                          [--each-line [-z] [--same-window]] [FILE|-]

Retypes a text through Tavelle key by key, as if typed into an empty field, and prints what
the field then holds. Without FILE, or with -, it reads standard input.

  --language auto|CODE   the language of the text (also --language=de): one of de, en,
                         fr, nl, da, sv, es, it, af, pl, pt, nb, ca, ro, cs, fi, id, tr,
                         hu, eo, optionally with a region (fr-CH, pt-BR); auto, the default, lets the
                         recognizer judge the text among the user's languages
  --languages CODE,...   the languages the user writes in, the only ones recognised (also
                         --languages=fr,en); by default the system's languages (LANGUAGE,
                         LANG) that Tavelle knows, then German and English
  --keyboard CODE        the language of the active keyboard layout (also --keyboard=hu);
                         by default the layout has none
  --each-line            every line is a field of its own, in a window of its own
  -z                     with --each-line: records end in NUL bytes instead of line breaks
  --same-window          with --each-line: all the fields are in one window, which keeps
                         the language last recognised in it

Limits: the whole text at most 4194304 bytes (4 MiB); with --each-line each record at most
1048576 bytes (1 MiB), any number of records. A longer record comes out empty and is named on
standard error; the others are converted. A record that runs on past 67108864 bytes (64 MiB)
stops the reading.
Exit status: 0 converted; 1 the input is a folder, missing or unreadable, or over a limit;
2 wrong arguments.

Example:
  $ echo 'Er sagte "Hallo".' | tavelle-cli convert --language=de
  Er sagte „Hallo“.
)";

// The required members are those runDecide and contextFromJson call require for. In a raw literal
// the backslash in the example is printed as it stands, so the line can be pasted into a shell:
// the single quotes pass it on, and JSON reads it as an escaped quote. The example's answer has
// its members sorted by name, unlike the description above it, which lists them in reading order.
constexpr std::string_view decideHelp = R"(usage: tavelle-cli decide < LINES

The quote engine's decision for a quote key: one JSON object per input line, one JSON answer
per line, in order. Blank lines are skipped.

Input members (absent and null are the same):
  typed                  string, required: the key's text, " or '
  before                 string, required: the text before the cursor
  context                object, required:
    detectedLanguage     a language code ("de", "en", "fr", ...), required
    languageConfidence   number
    menuMode             "auto", "german", "english" or "straight" (default "auto")
    appRule              object: quoteMode ("auto", "alwaysCurly", "alwaysStraight", "off"),
                         lockLanguage (true or false), both required; defaultLanguage ("de",
                         "en")
    isPaused, isSecureInput, isTerminal, isSearchField   true or false (default false)
    characterAfter       string of one character: what follows the cursor
    rewritableCharacters whole number, not negative: how many characters before the cursor
                         may be typed over
Answer: {"output": {"kind": "replace", "character": ...} or {"kind": "rewrite", "delete": N,
"insert": ...} or {"kind": "keep"}, "rule", "language", "languageSource", "codeSignals"}.

Limits: an input line at most 1048576 bytes (1 MiB); any number of lines. A line that runs on
past 67108864 bytes (64 MiB) stops the reading.
A line that cannot be answered (not JSON, not an object, a member missing or of the wrong
type, over the limit) answers {"error": "what is wrong", "line": N}, N counting input lines
from 1, and the run goes on.
Exit status: 0 every line answered; 1 a line had an error, or the input cannot be read;
2 wrong arguments.

Example:
  $ echo '{"typed": "\"", "before": "Er sagte ", "context": {"detectedLanguage": "de"}}' | tavelle-cli decide
  {"codeSignals":[],"language":"de","languageSource":"detection","output":{"character":"„","kind":"replace"},"rule":"curly"}
)";

// The example's 42 is the number of letters alone: 3 + 4 + 7 + 3 + 6 + 9 + 10 for the seven words,
// without the six spaces. The confidence is cut short with dots, so this answer is not literal
// output to compare against.
constexpr std::string_view detectHelp = R"(usage: tavelle-cli detect < LINES

The built-in recognizer's guess for a text: one JSON object per input line, one JSON answer per
line, in order. Blank lines are skipped.

Input members:
  text        string, required: the text to judge
  languages   list of language codes: the candidates, e.g. ["fr", "en"]; by default ["de", "en"].
              Codes: de, en, fr, nl, da, sv, es, it, af, pl, pt, nb, ca, ro, cs, fi, id, tr, hu, eo (a region may follow: "fr-CH")
Answer: {"language": a code of the candidates, "confidence": number, "letters": whole number};
the likeliest candidate, English on a tie.

Limits: an input line at most 1048576 bytes (1 MiB); any number of lines. A line that runs on
past 67108864 bytes (64 MiB) stops the reading.
A line that cannot be answered answers {"error": "what is wrong", "line": N}, N counting input
lines from 1, and the run goes on.
Exit status: 0 every line answered; 1 a line had an error, or the input cannot be read;
2 wrong arguments.

Example:
  $ echo '{"text": "Ich habe gestern mit meiner Schwester gesprochen"}' | tavelle-cli detect
  {"confidence":0.99...,"language":"de","letters":42}
)";

// The sources of the answer are listed in the order of the cascade, so the two lists have to
// change together. In the example the two letters of "ok" settle no language and no window is
// named, so the answer comes from the third step, appDefault, and has no confidence. Since memory
// and settings carry over, the same line can get another answer later in a run.
constexpr std::string_view resolveHelp = R"(usage: tavelle-cli resolve < LINES

The quote language through the whole cascade (detection, the window's memory, app default,
fallback setting, a keyboard layout for one of the user's languages but German and English,
system languages, a German or English layout, English): one JSON object per input line, one
JSON answer per line, in order. One resolver serves the whole run, so the window memory
carries from line to line. Blank lines are skipped.

Input members (absent and null are the same):
  before                 string, required: the text before the cursor
  inputs                 object:
    window               string: which window the text is in
    appDefault           a language code ("de", "fr", ...): the application's default language
    keyboardLanguage     a language code: the keyboard layout's language
    systemLanguages      list of strings: preferred languages, e.g. ["de-DE", "en"]
    now                  number: seconds on a steady clock, for the window memory
  settings               object: detection settings, from now on for the run:
    minimumLetters, shortTextMinimumLetters   whole numbers
    minimumConfidence, shortTextMinimumConfidence, stickySeconds   numbers
    useKeyboardLayout, keepsDebugLog   true or false
    fallbackLanguage     a language code
    languages            list of language codes: the user's languages, the only ones
                         recognised or taken from the system and the keyboard; by default
                         ["de", "en"]
Language codes: de, en, fr, nl, da, sv, es, it, af, pl, pt, nb, ca, ro, cs, fi, id, tr, hu, eo.
Answer: {"language": a language code, "source": "detected", "sticky", "appDefault",
"keyboardLayout", "fallbackSetting" or "systemLanguage", "confidence": number or null}.

Limits: an input line at most 1048576 bytes (1 MiB); any number of lines. A line that runs on
past 67108864 bytes (64 MiB) stops the reading.
A line that cannot be answered answers {"error": "what is wrong", "line": N}, N counting input
lines from 1, and the run goes on.
Exit status: 0 every line answered; 1 a line had an error, or the input cannot be read;
2 wrong arguments.

Example:
  $ echo '{"before": "ok", "inputs": {"appDefault": "de"}}' | tavelle-cli resolve
  {"confidence":null,"language":"de","source":"appDefault"}
)";

// The statuses follow the order of checks in runApp: a PID that is not a positive number gives 2
// before any process is looked for. The answer keeps the order in which the members are set there,
// because it is an ordered_json. The number in the example is the shell's own PID and differs from
// run to run.
constexpr std::string_view appHelp = R"(usage: tavelle-cli app PID

Which application Tavelle sees for a running process, and whether it counts as a terminal.
Answer: {"bundleID": string or null, "desktopID": string or null, "name": string,
"isTerminal": true or false}. desktopID is the application's desktop id; bundleID, the
same, is kept for older scripts.
Exit status: 0 answered; 1 no such process; 2 wrong arguments.

Example:
  $ tavelle-cli app $$
  {"bundleID":null,"desktopID":null,"name":"pid 8803","isTerminal":false}
)";

// The file limit is 128 * 1024 = 131072 bytes. The example gives quoteMode first and gets
// lockLanguage first, with spaces around the colons: it shows the layout of an export, not an echo
// of the input.
constexpr std::string_view rulesHelp = R"(usage: tavelle-cli rules check FILE|-

What an import of the rules file FILE would bring, or why it would be refused; - reads standard
input. The rules come out as an export writes them. A refusal prints its case and message, as
the Apps pane shows them:
  notAFile, tooLarge, notRules, tooManyRules, invalidAppID
and standard error says what exactly is wrong: the position of a JSON error, the member that is
not a rule or names no app.

Limits: the file at most 131072 bytes (128 KiB) and 500 rules.
Exit status: 0 the file would be imported; 1 it would be refused; 2 wrong arguments.

Example:
  $ echo '{"org.gnome.TextEditor": {"quoteMode": "auto", "lockLanguage": false}}' | tavelle-cli rules check -
  {
    "org.gnome.TextEditor" : {
      "lockLanguage" : false,
      "quoteMode" : "auto"
    }
  }
)";

// The limit is 16 * 1024 * 1024 = 16777216 bytes. A value that cannot be decoded is not among the
// causes of status 1: only a store that cannot be read as a whole, or a bad name, is. The braces
// with dots shorten the example.
constexpr std::string_view settingsHelp = R"(usage: tavelle-cli settings show [--suite NAME]

The detection settings and app rules the program would start with, and where they are stored:
the standard store, or the suite NAME (also --suite=NAME; UI_TEST_DEFAULTS_SUITE names one
too). Only reads: nothing is written, and a suite is not emptied as a launch of the program
empties it. A stored value that cannot be decoded is shown as the defaults, with a note on
standard error.

Limits: the stored file at most 16777216 bytes (16 MiB).
Exit status: 0 shown; 1 NAME cannot name a suite, or the stored file cannot be read (a
folder, unreadable, over the limit); 2 wrong arguments.

Example:
  $ tavelle-cli settings show
  {
    "appRules" : {},
    "detectionSettings" : { ... },
    "location" : "/home/me/.config/tavelle/org.tavelle.Tavelle.conf"
  }
)";

// The size is part of the type and has to grow with a new entry: one entry too many does not
// compile, while one too few leaves an empty pair, whose empty name would match an empty command.
// The order does not affect the lookup, as no name occurs twice.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> helps{{
    {"convert", convertHelp},
    {"decide", decideHelp},
    {"detect", detectHelp},
    {"resolve", resolveHelp},
    {"app", appHelp},
    {"rules", rulesHelp},
    {"settings", settingsHelp},
}};

} // namespace

// The view returned points into a string literal, so it stays valid for the whole run and the
// caller owns nothing.
std::optional<std::string_view> commandHelp(std::string_view command) {
    // Names are compared whole and with case: "app" is found at the fifth entry, while "App" and
    // "apps" match none.
    for (const auto& [name, text] : helps)
        if (name == command)
            return text;
    // Distinct from an empty text, so the caller can tell an unknown command.
    return std::nullopt;
}

} // namespace tavelle::cli
