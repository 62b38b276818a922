#!/usr/bin/env python3
"""Straightens the held-out quoted text, retypes it through `tavelle-cli convert` paragraph by
paragraph into fresh fields and prints, per language, the share of quote characters restored:
with the language given, on a system of the same language and on one of the other language.
With CODE.jsonl it also retypes code under the same three runs — each block in a fresh field,
then each line with a quote in a fresh field — and prints the share of its straight quotes
kept straight.

With --before, every figure is printed for that build as well, on the row above.

With --languages OTHER.tsv it also retypes the held-out text of the other languages and
prints per language the share of their quote characters restored: with the language given,
on a system of the text's language, and on an English system of a writer who added the
language to German and English (--languages en,de,CODE).

With --documents DOCS.tsv (language <TAB> source <TAB> text) it does the same for the
paragraphs of translated documentation and interface text that the recognizer never reads,
and then types each file's paragraphs one after another into one field.

usage: score.py [--before OTHER-TAVELLE-CLI] [--languages OTHER.tsv] [--documents DOCS.tsv]
                TAVELLE-CLI QUOTED.tsv [CODE.jsonl]
"""

import concurrent.futures
import json
import re
import os
import subprocess
import sys

STRAIGHT = {"„": '"', "“": '"', "”": '"', "‚": "'", "‘": "'", "’": "'", "«": '"', "»": '"',
            "‹": "'", "›": "'"}
# The system locale of a text's language; a region of its own where the code names one.
LOCALES = {"fr": "fr_FR", "nl": "nl_NL", "da": "da_DK", "sv": "sv_SE", "es": "es_ES",
           "it": "it_IT", "af": "af_ZA", "pl": "pl_PL", "pt-PT": "pt_PT", "pt-BR": "pt_BR",
           "nb": "nb_NO", "ca": "ca_ES", "ro": "ro_RO", "cs": "cs_CZ", "fi": "fi_FI",
           "id": "id_ID", "tr": "tr_TR", "hu": "hu_HU", "eo": "eo"}
# Spaces inside guillemets are typed by Tavelle, not by the writer: they are left out of
# the straightened text and of the comparison.
INNER_SPACE = re.compile("(?<=[«‹])[\u00a0\u202f ]|[\u00a0\u202f ](?=[»›])")
SYSTEM = {"de": "de_DE.UTF-8", "en": "en_US.UTF-8"}
OTHER = {"de": "en", "en": "de"}
# Quotes with fewer letters than this before them in their paragraph are the ones the
# recognizer has little to judge from.
FEW_LETTERS = 20


def convert(cli, records, language=None, system=None, languages=None, keyboard=None,
            same_window=False):
    env = {k: v for k, v in os.environ.items()
           if k not in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")}
    env["LANG"] = system or "C.UTF-8"
    command = [cli, "convert", "--each-line", "-z"]
    if language:
        command += ["--language", language]
    if languages:
        command += ["--languages", languages]
    if keyboard:
        command += ["--keyboard", keyboard]
    if same_window:
        command += ["--same-window"]
    data = "".join(r + "\0" for r in records).encode("utf-8")
    out = subprocess.run(command, input=data, env=env, capture_output=True, check=True).stdout
    return out.decode("utf-8").split("\0")[:len(records)]


def score(originals, outputs):
    """(right, total, right with few letters before, total with few letters before)."""
    right = total = few_right = few_total = 0
    for original, output in zip(originals, outputs):
        same_length = len(output) == len(original)
        letters = 0
        for i, c in enumerate(original):
            if c in STRAIGHT:
                ok = same_length and output[i] == c
                total += 1
                right += ok
                if letters < FEW_LETTERS:
                    few_total += 1
                    few_right += ok
            elif c.isalpha():
                letters += 1
    return right, total, few_right, few_total


def kept_straight(originals, outputs):
    """(straight quotes kept, straight quotes)."""
    kept = total = 0
    for original, output in zip(originals, outputs):
        same_length = len(output) == len(original)
        for i, c in enumerate(original):
            if c in "\"'":
                total += 1
                kept += same_length and output[i] == c
    return kept, total


def runs(language):
    return ({"language": language}, {"system": SYSTEM[language]},
            {"system": SYSTEM[OTHER[language]]})


def percent(right, total):
    return f"{100.0 * right / total:6.1f}" if total else "     -"


def other_languages(clis, path, title):
    """Lines of language <TAB> text, or language <TAB> source <TAB> text."""
    units = {}
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            fields = line.rstrip("\n").split("\t", 2)
            units.setdefault(fields[0], []).append(INNER_SPACE.sub("", fields[-1]))
    print(f"\nother languages, {title}: quote characters restored, %")
    print("(English system: a writer who added the language to German and English; with their "
          "layout: the keyboard layout of the language; one window: the fields in one window)")
    print(f"{'text':11s} {'count':>5s} {'quotes':>6s}   {'language given':>16s}   "
          f"{'same system':>16s}   {'English system':>16s}   {'with their layout':>17s}   "
          f"{'one window':>10s}")
    for language in sorted(units):
        originals = units[language]
        straight = ["".join(STRAIGHT.get(c, c) for c in t) for t in originals]
        english = {"system": "en_US.UTF-8", "languages": "en,de," + language}
        runs = ({"language": language}, {"system": LOCALES[language] + ".UTF-8"}, english,
                dict(english, keyboard=language), dict(english, same_window=True))
        for name, cli in clis:
            columns = []
            total = 0
            for run in runs:
                try:
                    outputs = [INNER_SPACE.sub("", o) for o in convert(cli, straight, **run)]
                except subprocess.CalledProcessError:
                    columns.append("-")
                    continue
                right, total, _, _ = score(originals, outputs)
                columns.append(percent(right, total))
            print(f"{language + ' ' + name:11s} {len(originals):5d} {total:6d}   " + "   ".join(
                f"{c:>16s}" for c in columns[:3]) + f"   {columns[3]:>17s}   {columns[4]:>10s}")


def english_by_other_writers(clis, originals):
    """English text typed on an English system by writers of the other languages, each with
    their language's keyboard layout: what the layout costs the English they write."""
    print("\nEnglish text on an English system, typed with the layout of another language the "
          "writer added: quote characters restored, %")
    straight = ["".join(STRAIGHT.get(c, c) for c in t) for t in originals]
    for name, cli in clis:
        columns = []
        for language in sorted(LOCALES):
            code = language.split("-")[0]
            try:
                outputs = convert(cli, straight, system="en_US.UTF-8",
                                  languages="en,de," + language, keyboard=code)
            except subprocess.CalledProcessError:
                columns.append(f"{language} -")  # a build without the option
                continue
            right, total, _, _ = score(originals, outputs)
            columns.append(f"{language} {percent(right, total).strip()}")
        print(f"{name or 'now':7s} " + ", ".join(columns))


def documents_in_one_field(clis, path):
    """Each source file's paragraphs typed one after another into one field, as its writer
    would: from the second paragraph on, the text before holds what was written before."""
    files = {}
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            language, source, text = line.rstrip("\n").split("\t", 2)
            files.setdefault((language, source), []).append(INNER_SPACE.sub("", text))
    print("\nthe same documentation, each file's paragraphs one after another in one field: "
          "quote characters restored, %")
    print(f"{'text':11s} {'files':>5s} {'quotes':>6s}   {'same system':>16s}   "
          f"{'English system':>16s}   {'with their layout':>17s}")
    for language in sorted({language for language, _ in files}):
        groups = [texts for (lang, _), texts in sorted(files.items()) if lang == language]
        runs = ({"system": LOCALES[language] + ".UTF-8"},
                {"system": "en_US.UTF-8", "languages": "en,de," + language},
                {"system": "en_US.UTF-8", "languages": "en,de," + language,
                 "keyboard": language.split("-")[0]})
        for name, cli in clis:
            columns = []
            total = 0
            for run in runs:
                def retyped(texts):
                    straight = "\n".join("".join(STRAIGHT.get(c, c) for c in t) for t in texts)
                    out = convert_field(cli, straight, **run)
                    return [INNER_SPACE.sub("", o) for o in out.split("\n")]
                try:
                    with concurrent.futures.ThreadPoolExecutor(4) as pool:
                        outputs = list(pool.map(retyped, groups))
                except subprocess.CalledProcessError:
                    columns.append("-")  # a build without the option
                    continue
                right = total = 0
                for texts, out in zip(groups, outputs):
                    r, t, _, _ = score(texts, out + [""] * (len(texts) - len(out)))
                    right += r
                    total += t
                columns.append(percent(right, total))
            print(f"{language + ' ' + name:11s} {len(groups):5d} {total:6d}   " + "   ".join(
                f"{c:>16s}" for c in columns[:2]) + f"   {columns[2]:>17s}")


def convert_field(cli, text, system, languages=None, keyboard=None):
    env = {k: v for k, v in os.environ.items()
           if k not in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")}
    env["LANG"] = system
    command = [cli, "convert"] + (["--languages", languages] if languages else [])
    command += ["--keyboard", keyboard] if keyboard else []
    return subprocess.run(command, input=text.encode("utf-8"), env=env, capture_output=True,
                          check=True).stdout.decode("utf-8")


def main():
    arguments = sys.argv[1:]
    clis = []
    documents = None
    others = []
    while arguments[:1] in (["--before"], ["--languages"], ["--documents"]):
        if arguments[0] == "--before":
            clis.append(("before", arguments[1]))
        elif arguments[0] == "--languages":
            others.append((arguments[1], "the recognizer's held-out text"))
        else:
            documents = arguments[1]
            others.append((arguments[1], "documentation the recognizer never reads"))
        arguments = arguments[2:]
    clis.append(("", arguments[0]))
    path = arguments[1]
    units = {"de": [], "en": []}
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            language, text = line.rstrip("\n").split("\t", 1)
            units[language].append(text)
    print("quote characters restored, %  (in brackets: those with fewer than "
          f"{FEW_LETTERS} letters before them)")
    print(f"{'text':11s} {'count':>5s} {'quotes':>6s}   {'language given':>16s}   "
          f"{'same system':>16s}   {'other system':>16s}")
    for language in ("de", "en"):
        originals = units[language]
        straight = ["".join(STRAIGHT.get(c, c) for c in t) for t in originals]
        for name, cli in clis:
            columns = []
            for run in runs(language):
                right, total, few_right, few_total = score(originals,
                                                           convert(cli, straight, **run))
                columns.append(f"{percent(right, total)} [{percent(few_right, few_total)}]")
            print(f"{language + ' ' + name:11s} {len(originals):5d} {total:6d}   " + "   ".join(
                f"{c:>16s}" for c in columns))
    english_by_other_writers(clis, units["en"])
    for other, title in others:
        other_languages(clis, other, title)
        if other == documents:
            documents_in_one_field(clis, other)
    if len(arguments) < 3:
        return
    blocks = {"de": [], "en": []}
    with open(arguments[2], encoding="utf-8") as handle:
        for line in handle:
            record = json.loads(line)
            blocks[record["language"]].append(record["text"])
    print("\ncode of the man pages' examples: straight quotes kept straight, %")
    print(f"{'code':18s} {'count':>5s} {'quotes':>6s}   {'language given':>16s}   "
          f"{'same system':>16s}   {'other system':>16s}")
    for language in ("de", "en"):
        lines = [line.strip() for block in blocks[language] for line in block.split("\n")
                 if "\"" in line or "'" in line]
        for kind, fields in (("blocks", blocks[language]), ("lines", lines)):
            for name, cli in clis:
                columns = []
                for run in runs(language):
                    kept, total = kept_straight(fields, convert(cli, fields, **run))
                    columns.append(percent(kept, total))
                label = f"{language} {kind} {name}"
                print(f"{label:18s} {len(fields):5d} {total:6d}   " + "   ".join(
                    f"{c:>16s}" for c in columns))


if __name__ == "__main__":
    main()
