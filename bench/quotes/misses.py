#!/usr/bin/env python3
"""Lists the paragraphs whose retyped quotes differ from the original with the language given:
per language, each paragraph's original and output around their first difference, and the
count of quote characters missed. Every miss here is one of placement (opening or closing,
apostrophe, pairing) or of the text itself, never one of the language.

usage: misses.py [--language CODE] [--context N] TAVELLE-CLI TEXT.tsv...
TEXT.tsv: language <TAB> text, or language <TAB> source <TAB> text (held-out-languages.tsv,
held-out-docs.tsv, held-out-quotes.tsv, unpacked).
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from score import INNER_SPACE, STRAIGHT, convert  # noqa: E402


def first_difference(original, output):
    for i, (a, b) in enumerate(zip(original, output)):
        if a != b:
            return i
    return min(len(original), len(output))


def missed(original, output):
    if len(original) != len(output):
        return sum(c in STRAIGHT for c in original)
    return sum(c in STRAIGHT and output[i] != c for i, c in enumerate(original))


def main():
    arguments = sys.argv[1:]
    only = None
    context = 40
    while arguments[:1] in (["--language"], ["--context"]):
        if arguments[0] == "--language":
            only = arguments[1]
        else:
            context = int(arguments[1])
        arguments = arguments[2:]
    cli, paths = arguments[0], arguments[1:]
    units = {}
    for path in paths:
        with open(path, encoding="utf-8") as handle:
            for line in handle:
                fields = line.rstrip("\n").split("\t", 2)
                source = fields[1] if len(fields) == 3 else ""
                units.setdefault(fields[0], []).append((source, INNER_SPACE.sub("", fields[-1])))
    for language in sorted(units):
        if only and language != only:
            continue
        originals = [text for _, text in units[language]]
        straight = ["".join(STRAIGHT.get(c, c) for c in t) for t in originals]
        outputs = [INNER_SPACE.sub("", o) for o in convert(cli, straight, language=language)]
        rows = []
        for (source, original), output in zip(units[language], outputs):
            count = missed(original, output)
            if count:
                i = first_difference(original, output)
                start = max(i - context, 0)
                rows.append((count, source, original[start:i + context],
                             output[start:i + context]))
        total = sum(row[0] for row in rows)
        print(f"== {language}: {len(rows)} paragraphs, {total} quote characters missed")
        for count, source, original, output in rows:
            print(f"-- {count} {source}")
            print(f"   original: {original!r}")
            print(f"   output:   {output!r}")


if __name__ == "__main__":
    main()
