#!/usr/bin/env python3
"""Picks the held-out German and English text of the recognizer's sources that already uses
typographic quotes, for the quote benchmark.

usage: select.py UNITS.tsv OUT.tsv
UNITS.tsv comes from `tools/train-recognizer/extract.py --typographic`; the units go
through the training's own filters and split, and only the test split is kept. Each line of
OUT.tsv is: language <TAB> text.
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tools", "train-recognizer"))
import snippets  # noqa: E402
import train  # noqa: E402

# The quotes each language writes; a unit with any other quote is not a clean example.
WRITES = {"de": set("„“‚‘’"), "en": set("“”‘’")}
QUOTES = set("„“”‚‘’\"'«»‹›")
# A pair with nothing inside is what remains of a placeholder (%s) in a catalog message.
EMPTY_PAIR = re.compile(r"[„“‚‘][\s\W]*?[“”‘’]")
OPENS = {"de": "„‚", "en": "“‘"}
DOUBLE = {"de": "„“", "en": "“”"}
# Whitespace just inside a pair is what remains of a placeholder as well.
GAP = {"de": re.compile(r"[„‚]\s|\s[“‘]"), "en": re.compile(r"[“‘]\s|\s[”]")}
# Catalogs keep some messages untranslated: a "German" unit of mostly English words (or the
# other way round) is not an example of the language's quotes.
COMMON = {"de": frozenset("der die das und ist nicht mit für ein eine zu den von im auf wird "
                          "werden sie es sich oder auch".split()),
          "en": frozenset("the and is not with for a an to of in on will be it this that are "
                          "or when by".split())}


def words(text):
    return [w.strip(".,;:!?()[]„“”‚‘’").lower() for w in text.split()]


def doubles_alternate(language, text):
    opening, closing = DOUBLE[language]
    expected = opening
    for c in text:
        if c in (opening, closing):
            if c != expected:
                return False
            expected = closing if expected == opening else opening
    return expected == opening


def usable(language, text):
    used = {c for c in text if c in QUOTES}
    if not used or not used <= WRITES[language]:
        return False
    # At least one pair, not only apostrophes.
    if not any(c in OPENS[language] for c in text):
        return False
    if EMPTY_PAIR.search(text) or GAP[language].search(text) or "`" in text:
        return False
    if not doubles_alternate(language, text):
        return False
    tokens = words(text)
    other = "en" if language == "de" else "de"
    own = sum(t in COMMON[language] for t in tokens)
    return own > 0 and own >= sum(t in COMMON[other] for t in tokens)


def main():
    units = train.load(sys.argv[1])[snippets.TEST]
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        for language in ("de", "en"):
            kept = sorted({t for t in units[language] if usable(language, t)})
            for text in kept:
                out.write(f"{language}\t{text}\n")
            print(f"  {language}: {len(kept)} units", file=sys.stderr)


if __name__ == "__main__":
    main()
