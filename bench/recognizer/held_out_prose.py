#!/usr/bin/env python3
"""Cuts held-out prose snippets for the recognizer from documentation that the training never
reads: LibreOffice's help (HTML), GNOME's user help (Mallard pages), Debian's installation
guide (HTML), the Debian Administrator's Handbook (HTML; its Bokmål) and the tutorials of Vim
and Emacs (plain text; their Esperanto), as their Debian packages ship them (unpacked with
dpkg-deb -x under ROOT; tools/train-recognizer/held-out.txt lists them).

usage: held_out_prose.py ROOT OUT.tsv [UNITS.tsv]
With UNITS.tsv (the training's extracted units) a paragraph whose text also occurs among them
is left out. Each line of OUT.tsv is: language <TAB> length class <TAB> text, as in
test-snippets.tsv, so that recognizer_compare and users_languages.py read it alike.
"""

import glob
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
# Only the languages no manual above has are read from these; their English originals only
# tell untranslated paragraphs apart.
HANDBOOK_FOLDERS = {"nb-NO": "nb"}
HANDBOOK_ENGLISH = "en-US"
TUTORIALS = (("usr/share/vim/vim*/tutor/tutor.eo.utf-8", "eo", "vim-tutor"),
             ("usr/share/emacs/*/etc/tutorials/TUTORIAL.eo", "eo", "emacs-tutorial"))
TUTORIALS_ENGLISH = ("usr/share/vim/vim*/tutor/tutor.utf-8",
                     "usr/share/emacs/*/etc/tutorials/TUTORIAL")
PER_LANGUAGE = 1500
HELP_PARAGRAPH = re.compile(
    r'<p\b[^>]*class="(?:paragraph|listitem|tablecontent)"[^>]*>(.*?)</p>', re.S)
MALLARD_PARAGRAPH = re.compile(r"<p>(.*?)</p>", re.S)
GUIDE_PARAGRAPH = re.compile(r"<p\b[^>]*>(.*?)</p>", re.S)
# A paragraph's own text, up to a list or example nested in it.
HANDBOOK_PARAGRAPH = re.compile(r'<div class="para">(.*?)(?=</div>|<div\b)', re.S)
TAG = re.compile(r"<[^>]*>")
# Plain text: a leading step number or the tutorials' ">>" before an exercise.
TEXT_MARKER = re.compile(r"^\s*(?:>>|\d+\.(?=\s))")
# Vim's exercise lines, misspelt on purpose for the reader to correct.
EXERCISE = re.compile(r"^\s*--->")


def paragraphs(path, pattern, tag=" "):
    with open(path, encoding="utf-8", errors="replace") as handle:
        text = handle.read()
    out = []
    for match in pattern.finditer(text):
        unit = " ".join(html.unescape(TAG.sub(tag, match.group(1))).split())
        # Tags inside words leave a space before punctuation.
        unit = re.sub(r" ([.,;:!?)])", r"\1", unit)
        if len(unit.split()) >= 4:
            out.append(unit)
    return out


def text_paragraphs(path):
    """Paragraphs of a plain text file: runs of lines between blank ones."""
    with open(path, encoding="utf-8", errors="replace") as handle:
        blocks = re.split(r"\n\s*\n", handle.read())
    out = []
    for block in blocks:
        unit = " ".join(" ".join(TEXT_MARKER.sub("", line) for line in block.splitlines()
                                 if not EXERCISE.match(line)).split())
        if len(unit.split()) >= 4:
            out.append(unit)
    return out


def originals(root):
    """The English paragraphs of the handbook and the tutorials, which are not prose here."""
    found = set()
    for path in sorted(glob.glob(os.path.join(root, "usr/share/doc/debian-handbook/html",
                                              HANDBOOK_ENGLISH, "*.html"))):
        found.update(paragraphs(path, HANDBOOK_PARAGRAPH, ""))
    for pattern in TUTORIALS_ENGLISH:
        for path in sorted(glob.glob(os.path.join(root, pattern))):
            found.update(text_paragraphs(path))
    return found


def collect(root):
    """{language: {(source, text)}} of the manuals."""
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
    handbook_root = os.path.join(root, "usr/share/doc/debian-handbook/html")
    for folder, language in HANDBOOK_FOLDERS.items():
        for path in sorted(glob.glob(os.path.join(handbook_root, folder, "*.html"))):
            source = "debian-handbook:" + os.path.basename(path)
            for text in paragraphs(path, HANDBOOK_PARAGRAPH, ""):
                units.setdefault(language, set()).add((source, text))
    for pattern, language, kind in TUTORIALS:
        for path in sorted(glob.glob(os.path.join(root, pattern))):
            for text in text_paragraphs(path):
                units.setdefault(language, set()).add((kind, text))
    return units


def main():
    root, output = sys.argv[1], sys.argv[2]
    trained = set()
    units = collect(root)
    own = {language: [] for language in units if language != "en"}
    if len(sys.argv) > 3:
        with open(sys.argv[3], encoding="utf-8") as handle:
            for line in handle:
                language, _, text = line.rstrip("\n").split("\t", 2)
                trained.add((language, text.lower()))
                if language in own:
                    own[language].append(text)
    found_english = [text for _, text in units.get("en", ())] + sorted(originals(root))
    english = {text.lower() for text in found_english}
    # A snippet mostly of runs of words that are English (a name, an untranslated phrase
    # inside a translated paragraph) is not text of its label: word pairs that the English
    # originals use at least ten times as often as the language's extracted units.
    english_counts = snippets.pair_counts(found_english)
    pairs = {}
    for language, texts in own.items():
        counts = snippets.pair_counts(texts)
        pairs[language] = {pair for pair, n in english_counts.items()
                           if n * len(texts) >= 10 * counts.get(pair, 0) * len(found_english)}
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
    made = snippets.make_snippets(kept, PER_LANGUAGE, "held-out-prose",
                                  lambda language, _: None if language == "en"
                                  else pairs[language])
    with open(output, "w", encoding="utf-8") as out:
        for language in sorted(made):
            for name in snippets.LENGTH_CLASSES:
                for text in made[language][name]:
                    out.write(f"{language}\t{name}\t{text}\n")


if __name__ == "__main__":
    main()
