#!/usr/bin/env python3
"""Picks paragraphs that already use their language's own quotes from translated
documentation and interface text that the recognizer never reads, for the quote benchmark.

usage: held_out_docs.py ROOT OUT.tsv
ROOT holds the files of the packages below, as installed (ROOT=/) or unpacked into one
folder with `apt-get download PACKAGE && dpkg-deb -x PACKAGE_*.deb ROOT` (about 60 MB of
packages); Debian's python3 with python3-numpy runs it. Each line of OUT.tsv is:
language <TAB> source <TAB> text; the source names the package and the file. The paragraphs go through the same
prose, language and quote filters as the recognizer's held-out text
(held_out_languages.py), and at most 400 per language and source family are kept, chosen
deterministically.

The recognizer trains on the packages in tools/train-recognizer/packages.txt and
downloads.txt (gettext catalogs, LibreOffice's interface messages, man pages, fortunes) and
deliberately reads no documentation manual: none of the packages here is in those lists, so
this text is held out from any model trained there.

Sources (Debian 12 packages) and licences:
- libreoffice-help-{ca,cs,da,es,fi,fr,hu,id,it,nl,pl,pt,pt-br,sv,tr} 4:7.4.7: LibreOffice's
  help pages (HTML), MPL-2.0 (parts Apache-2.0).
- libreoffice-help-en-us 4:7.4.7: the English originals, only to leave out paragraphs a
  translation kept in English (so are the C and en folders of the packages below).
- debian-handbook 11.20220922: The Debian Administrator's Handbook in its translations
  (HTML), GPL-2.0+ or CC-BY-SA-3.0.
- installation-guide-amd64 20230508+deb12u1: the Debian installation guide (HTML), GPL-2.
- gnome-user-docs 43.0-2: the GNOME desktop help (Mallard pages), CC-BY-SA-3.0.
European Portuguese text there (help, installation guide, GNOME help in pt) quotes with “…”,
not with the «…» that pt-PT types, so none of it is kept; no Debian package found holds
pt-PT text in «…».
"""

import glob
import html.parser
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "..", "tools", "train-recognizer"))
import held_out_languages as chosen  # noqa: E402
import ngram  # noqa: E402
import train  # noqa: E402

LIMIT = 400
# Folder names of each package family mapped to the language (and region) codes of the
# benchmark; pt is European Portuguese wherever a folder tells it apart from pt-BR.
LANGUAGES = {
    "af": "af", "ca": "ca", "ca-ES": "ca", "cs": "cs", "cs-CZ": "cs", "da": "da",
    "da-DK": "da", "eo": "eo", "es": "es", "es-ES": "es", "fi": "fi", "fr": "fr",
    "fr-FR": "fr", "hu": "hu", "id": "id", "id-ID": "id", "it": "it", "it-IT": "it",
    "nb": "nb", "nb-NO": "nb", "nl": "nl", "nl-NL": "nl", "pl": "pl", "pl-PL": "pl",
    "pt": "pt-PT", "pt-BR": "pt-BR", "pt_BR": "pt-BR", "ro": "ro", "ro-RO": "ro", "sv": "sv",
    "sv-SE": "sv", "tr": "tr", "tr-TR": "tr",
}
BLOCKS = {"p", "li", "dd", "dt", "td", "th", "h1", "h2", "h3", "h4", "title", "caption"}
SKIPPED = {"pre", "script", "style"}


class Paragraphs(html.parser.HTMLParser):
    """The text of each innermost block of an HTML page, without preformatted text."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.found, self.current, self.skipping = [], [], 0

    def flush(self):
        text = " ".join("".join(self.current).split())
        if text:
            self.found.append(text)
        self.current = []

    def handle_starttag(self, tag, attrs):
        if tag in SKIPPED:
            self.skipping += 1
        elif tag in BLOCKS or tag == "br":
            self.flush()

    def handle_endtag(self, tag):
        if tag in SKIPPED:
            self.skipping = max(0, self.skipping - 1)
        elif tag in BLOCKS:
            self.flush()

    def handle_data(self, data):
        if not self.skipping:
            self.current.append(data)


def html_paragraphs(path):
    parser = Paragraphs()
    try:
        with open(path, encoding="utf-8", errors="replace") as handle:
            parser.feed(handle.read())
        parser.close()
    except (OSError, AssertionError):
        return []
    parser.flush()
    return parser.found


def mallard_paragraphs(path):
    try:
        root = ElementTree.parse(path).getroot()
    except (OSError, ElementTree.ParseError):
        return []
    found = []
    for element in root.iter():
        if element.tag.rsplit("}", 1)[-1] in ("p", "title", "desc"):
            if any(e.tag.rsplit("}", 1)[-1] == "p" for e in element.iter() if e is not element):
                continue
            text = " ".join("".join(element.itertext()).split())
            if text:
                found.append(text)
    return found


# The English originals, whose paragraphs a translation may have left as they were.
ENGLISH_FOLDERS = {"C", "en", "en-US"}


def documents(root):
    """(language, source family, source, paragraphs) of every document under ROOT; language
    None for an English original."""
    def each(pattern, family, position, reader):
        for path in sorted(glob.glob(os.path.join(root, pattern), recursive=True)):
            folder = os.path.relpath(path, root).split(os.sep)[position]
            if folder in LANGUAGES or folder in ENGLISH_FOLDERS:
                yield LANGUAGES.get(folder), family, os.path.relpath(path, root), reader(path)

    yield from each("usr/share/libreoffice/help/*/text/**/*.html", "libreoffice-help", 4,
                    html_paragraphs)
    yield from each("usr/share/doc/debian-handbook/html/*/*.html", "debian-handbook", 5,
                    html_paragraphs)
    yield from each("usr/share/doc/installation-guide-amd64/*/*.html", "installation-guide", 4,
                    html_paragraphs)
    yield from each("usr/share/help/*/*/*.page", "gnome-user-docs", 3, mallard_paragraphs)


# Help pages type the apostrophe inside a word straight even where they set their quotes
# typographically; a writer gets ’ there, so that is what the text is compared with.
ELISION = re.compile(r"(?<=\w)'(?=\w)")


def fits(style, text):
    tokens = text.split()
    return (train.is_prose(text) and not train.marked(tokens, train.ENGLISH_MARKERS)
            and chosen.usable(chosen.STYLES[style], text))


def main():
    root, output = sys.argv[1], sys.argv[2]
    kept = {}
    found = list(documents(root))
    english = {text for language, _, _, paragraphs in found if language is None
               for text in paragraphs}
    for language, family, source, paragraphs in found:
        if language is None:
            continue
        for text in paragraphs:
            if text in english:
                continue
            text = ELISION.sub("’", text.replace("\t", " "))
            if fits(language, text):
                kept.setdefault((language, family), {}).setdefault(text, source)
    with open(output, "w", encoding="utf-8") as out:
        for style, family in sorted(kept):
            texts = kept[(style, family)]
            picked = sorted(texts, key=lambda t: ngram.key_of("held-out-docs:" + t))[:LIMIT]
            for text in sorted(picked):
                out.write(f"{style}\t{family}:{texts[text]}\t{text}\n")
            print(f"  {style} {family}: {len(picked)} of {len(texts)} paragraphs",
                  file=sys.stderr)


if __name__ == "__main__":
    main()
