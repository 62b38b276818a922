#!/usr/bin/env python3
"""Cuts held-out prose snippets for the recognizer from documentation that the training never
reads: LibreOffice's help (HTML), GNOME's user help (Mallard pages) and Debian's installation
guide (HTML), as their Debian packages ship them (unpacked with dpkg-deb -x under ROOT;
tools/train-recognizer/held-out.txt lists them).

usage: held_out_prose.py ROOT OUT.tsv [UNITS.tsv]
With UNITS.tsv (the training's extracted units) a paragraph whose text also occurs among them
is left out. Each line of OUT.tsv is: language <TAB> length class <TAB> text, as in
test-snippets.tsv, so that recognizer_compare and users_languages.py read it alike.
"""

import html
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tools", "train-recognizer"))
import ngram  # noqa: E402
import snippets  # noqa: E402
import train  # noqa: E402

LANGUAGES = ("de", "en", "fr", "nl", "da", "sv", "es", "it", "af", "pl", "pt", "nb", "ca", "ro",
             "cs", "fi", "id", "tr", "hu", "eo")
# Folder names of the help per language; Brazilian Portuguese is left to the European one,
# which the quote styles tell apart and the catalogs rarely have.
HELP_FOLDERS = {"en-US": "en", **{code: code for code in LANGUAGES}}
GNOME_FOLDERS = {"C": "en", **{code: code for code in LANGUAGES}}
GUIDE_FOLDERS = {code: code for code in LANGUAGES}
PER_LANGUAGE = 1500
HELP_PARAGRAPH = re.compile(
    r'<p\b[^>]*class="(?:paragraph|listitem|tablecontent)"[^>]*>(.*?)</p>', re.S)
MALLARD_PARAGRAPH = re.compile(r"<p>(.*?)</p>", re.S)
GUIDE_PARAGRAPH = re.compile(r"<p\b[^>]*>(.*?)</p>", re.S)
TAG = re.compile(r"<[^>]*>")


def paragraphs(path, pattern):
    with open(path, encoding="utf-8", errors="replace") as handle:
        text = handle.read()
    out = []
    for match in pattern.finditer(text):
        unit = " ".join(html.unescape(TAG.sub(" ", match.group(1))).split())
        # Tags inside words leave a space before punctuation.
        unit = re.sub(r" ([.,;:!?)])", r"\1", unit)
        if len(unit.split()) >= 4:
            out.append(unit)
    return out


def collect(root):
    """{language: {(source, text)}} of both manuals."""
    units = {}
    help_root = os.path.join(root, "usr/share/libreoffice/help")
    gnome_root = os.path.join(root, "usr/share/help")
    guide_root = os.path.join(root, "usr/share/doc/installation-guide-amd64")
    for base, folders, pattern, suffix, kind in (
            (help_root, HELP_FOLDERS, HELP_PARAGRAPH, ".html", "libreoffice-help"),
            (gnome_root, GNOME_FOLDERS, MALLARD_PARAGRAPH, ".page", "gnome-help"),
            (guide_root, GUIDE_FOLDERS, GUIDE_PARAGRAPH, ".html", "installation-guide")):
        if not os.path.isdir(base):
            continue
        for folder in sorted(os.listdir(base)):
            language = folders.get(folder)
            if not language:
                continue
            for top, _, files in sorted(os.walk(os.path.join(base, folder))):
                for name in sorted(files):
                    if not name.endswith(suffix):
                        continue
                    path = os.path.join(top, name)
                    source = kind + ":" + os.path.relpath(path, os.path.join(base, folder))
                    for text in paragraphs(path, pattern):
                        units.setdefault(language, set()).add((source, text))
    return units


def main():
    root, output = sys.argv[1], sys.argv[2]
    trained = set()
    if len(sys.argv) > 3:
        with open(sys.argv[3], encoding="utf-8") as handle:
            for line in handle:
                language, _, text = line.rstrip("\n").split("\t", 2)
                trained.add((language, text.lower()))
    units = collect(root)
    english = {text.lower() for _, text in units.get("en", ())}
    kept = {}
    for language, found in units.items():
        texts = set()
        for _, text in found:
            if not train.is_prose(text) or (language, text.lower()) in trained:
                continue
            tokens = text.split()
            # Untranslated paragraphs are English, whatever folder they sit in.
            if language == "en":
                foreign = train.marked(tokens, train.GERMAN_MARKERS)
            else:
                foreign = text.lower() in english or train.marked(tokens, train.ENGLISH_MARKERS)
            if not foreign:
                texts.add(text)
        chosen = sorted(texts, key=lambda t: ngram.key_of("held-out-prose:" + t))
        kept[language] = chosen[:4 * PER_LANGUAGE]
        print(f"  {language}: {len(texts)} paragraphs", file=sys.stderr)
    made = snippets.make_snippets(kept, PER_LANGUAGE, "held-out-prose")
    with open(output, "w", encoding="utf-8") as out:
        for language in sorted(made):
            for name in snippets.LENGTH_CLASSES:
                for text in made[language][name]:
                    out.write(f"{language}\t{name}\t{text}\n")


if __name__ == "__main__":
    main()
