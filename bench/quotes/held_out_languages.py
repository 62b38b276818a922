#!/usr/bin/env python3
"""Picks the held-out text of the recognizer's sources in the languages beyond German and
English that already uses the language's own quotes, for the quote benchmark.

usage: held_out_languages.py UNITS.tsv OUT.tsv
UNITS.tsv comes from `tools/train-recognizer/extract.py --typographic`; the units go through
the training's own filters and split, and only the test split is kept. Each line of OUT.tsv
is: language <TAB> text, the language with its region where the marks tell it (pt-PT,
pt-BR). At most 300 units per language, chosen deterministically.
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tools", "train-recognizer"))
import ngram  # noqa: E402
import snippets  # noqa: E402
import train  # noqa: E402

# Double open, double close, single open, single close of each language's style, as Tavelle
# types them (ICU's delimiters).
STYLES = {
    "fr": "«»‹›", "nl": "“”‘’", "da": "“”‘’", "sv": "””’’", "es": "«»‘’", "it": "«»‘’",
    "af": "“”‘’", "pl": "„”‚’", "pt-PT": "«»‘’", "pt-BR": "“”‘’", "nb": "«»‘’", "ca": "«»‘’",
    "ro": "„”‚’", "cs": "„“‚‘", "fi": "””’’", "id": "“”‘’", "tr": "“”‘’", "hu": "„”‚’",
    "eo": "“”‘’",
}
QUOTES = set("„“”‚‘’\"'«»‹›")
SPACES = "\u00a0\u202f "
LIMIT = 300
ENGLISH = frozenset("the and is not with for to of in on will be it this that are or when by "
                    "you your file".split())


def alternates(style, text):
    """Every double and single pair opens before it closes, and closes."""
    for opening, closing in (style[0:2], style[2:4]):
        if opening == closing:
            continue
        depth = 0
        for c in text:
            if c == opening:
                depth += 1
                if depth > 1:
                    return False
            elif c == closing and not (closing == "’"):
                depth -= 1
                if depth < 0:
                    return False
        if depth:
            return False
    return True


def usable(style, text):
    used = {c for c in text if c in QUOTES}
    if not used or not used <= set(style) | {"’"}:
        return False
    if style[0] not in text and (style[2] == "’" or style[2] not in text):
        return False
    # Marks with nothing inside are what remains of a placeholder (%s) in a catalog message;
    # where a style opens and closes alike (”…”) every other mark opens.
    inside = re.sub(f"[{SPACES}]", "", text)
    for opening, closing in (style[0:2], style[2:4]):
        if opening != closing:
            if opening + closing in inside:
                return False
        elif closing != "’" and any(not quoted for quoted in inside.split(opening)[1::2]):
            return False
    # So is a space just inside a pair, where the style puts none there (not « »).
    opening, closing = style[0:2]
    if opening != closing and opening not in "«»" and re.search(
            f"{re.escape(opening)}\\s|\\s{re.escape(closing)}", text):
        return False
    if "`" in text or not alternates(style, text):
        return False
    tokens = [w.strip(".,;:!?()[]„“”‚‘’«»‹›").lower() for w in text.split()]
    return sum(t in ENGLISH for t in tokens) * 10 <= len(tokens)


def style_of(language, text):
    if language != "pt":
        return language if language in STYLES else None
    return "pt-PT" if "«" in text else "pt-BR"


def main():
    units = train.load(sys.argv[1])[snippets.TEST]
    kept = {}
    for language, texts in units.items():
        for text in sorted(set(texts)):
            name = style_of(language, text)
            if name and usable(STYLES[name], text):
                kept.setdefault(name, []).append(text)
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        for name in sorted(kept):
            chosen = sorted(kept[name], key=lambda t: ngram.key_of("held-out:" + t))[:LIMIT]
            for text in sorted(chosen):
                out.write(f"{name}\t{text}\n")
            print(f"  {name}: {len(chosen)} of {len(kept[name])} units", file=sys.stderr)


if __name__ == "__main__":
    main()
