#!/usr/bin/env python3
"""The recognizer as the resolver uses it, per language of the held-out snippets: the last
eight words judged among the languages of a writer of that language (the language, German
and English; German and English alone for those two), and the share confidently right and
confidently wrong, "confidently" meaning that the guess passes the default thresholds
(20 letters and 0.6, or 6 letters and 0.9).

usage: users_languages.py TAVELLE-CLI SNIPPETS.tsv [CLASS]   (CLASS: words8 by default)
"""

import json
import subprocess
import sys


def passes(answer):
    letters, confidence = answer["letters"], answer["confidence"]
    return (letters >= 20 and confidence >= 0.6) or (letters >= 6 and confidence >= 0.9)


def main():
    cli, path = sys.argv[1], sys.argv[2]
    wanted = sys.argv[3] if len(sys.argv) > 3 else "words8"
    snippets = {}
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            language, kind, text = line.rstrip("\n").split("\t", 2)
            if kind == wanted:
                snippets.setdefault(language, []).append(text)
    print(f"last eight words ({wanted}) among the writer's languages: confidently right / "
          "confidently wrong, %")
    for language in sorted(snippets, key=lambda code: (code not in ("de", "en"), code)):
        candidates = ["de", "en"] if language in ("de", "en") else [language, "de", "en"]
        lines = "".join(json.dumps({"text": t, "languages": candidates}) + "\n"
                        for t in snippets[language])
        out = subprocess.run([cli, "detect"], input=lines.encode("utf-8"),
                             capture_output=True, check=True).stdout.decode("utf-8")
        right = wrong = 0
        for answer in map(json.loads, out.splitlines()):
            if passes(answer):
                right += answer["language"] == language
                wrong += answer["language"] != language
        total = len(snippets[language])
        print(f"{language:3s} {total:5d}   {100.0 * right / total:6.1f}   "
              f"{100.0 * wrong / total:6.2f}   ({','.join(candidates)})")


if __name__ == "__main__":
    main()
