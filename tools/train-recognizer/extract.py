#!/usr/bin/env python3
"""Extracts text units from installed Debian packages into one TSV file.

usage: extract.py [--typographic] [--root DIR] [--names NAMES.tsv] UNITS.tsv
  --typographic: man pages keep the typographic quotes they print, for bench/quotes; training
                 reads them straightened
  --root DIR:    also the catalogs of the packages in downloads.txt, unpacked under DIR
                 (train.sh downloads and unpacks them)
  --names FILE:  also lists (language <TAB> text) the catalog messages that are names, of
                 the name lists inside general catalogs (NAME_CONTEXTS): they stay units,
                 but are not judged as test snippets

Each output line is: language <TAB> source <TAB> text
The source names the file a unit came from in a language-neutral way (the gettext
domain, the man page name, the fortune file), so that splitting by source keeps the
same program's catalogs or the same page in every language on one side of the split.
Documentation manuals are deliberately not read here.
"""

import gzip
import os
import re
import subprocess
import sys
from concurrent.futures import ProcessPoolExecutor

# Worker processes; all cores unless TAVELLE_TRAIN_JOBS says fewer.
JOBS = int(os.environ.get("TAVELLE_TRAIN_JOBS", "0")) or None

LOCALE_DIR = "/usr/share/locale"
# LibreOffice's interface catalogs, in the unpacked downloads.
LIBREOFFICE_DIR = "usr/lib/libreoffice/program/resource"
MAN_DIR = "/usr/share/man"
FORTUNE_DIR = "/usr/share/games/fortunes"

# Catalogs that are lists of names (countries, currencies, layouts, file types), not language.
SKIPPED_DOMAINS = re.compile(r"^(iso_|iso-|xkeyboard-config|tzdata|shared-mime-info$)")
# Lists of names inside general catalogs, by message context: LibreOffice's table of
# languages and regions ("French (Togo)"), GTK's key names ("KP_Next").
NAME_CONTEXTS = re.compile(r"^(STR_ARR_SVT_LANGUAGE_TABLE|keyboard label)$")


def language_of_locale(name):
    """Maps a locale folder name to a language code, or None when it is skipped."""
    if "@" in name:
        return None  # script or dialect variants (sr@latin, ca@valencia, en@quot)
    code = re.split(r"[_.]", name)[0].lower()
    if code in ("en", "c", "locale.alias"):
        return None
    return {"no": "nb"}.get(code, code)


def clean_message(text):
    text = text.replace("\\n", " ").replace("\\t", " ").replace('\\"', '"')
    text = re.sub(r"%(\d+\$)?[-+ #0']*\d*(\.\d+)?[hlLqjzt]*[a-zA-Z%]", " ", text)
    text = re.sub(r"\$\{?\w+\}?", " ", text)
    text = re.sub(r"<[^>]{0,40}>", " ", text)
    text = text.replace("_", "").replace("&", "")
    return " ".join(text.split())


def read_catalog(path, contexts=False):
    """Pairs of (msgid, msgstr) of one .mo file; with contexts, (msgid, msgstr, msgctxt)."""
    try:
        out = subprocess.run(["msgunfmt", "--no-wrap", path], capture_output=True,
                             check=True, timeout=120).stdout.decode("utf-8", "replace")
    except (subprocess.SubprocessError, OSError):
        return []
    pairs = []
    msgid, msgstr, field = [], [], None
    context, pending = "", []
    for line in out.splitlines():
        if line.startswith("msgctxt "):
            pending, field = [line[9:-1]], "ctx"
        elif line.startswith("msgid "):
            if msgid or msgstr:
                pairs.append(("".join(msgid), "".join(msgstr), context))
            msgid, msgstr, field = [line[7:-1]], [], "id"
            context, pending = "".join(pending), []
        elif line.startswith("msgid_plural "):
            field = "skip"
        elif line.startswith("msgstr"):
            value = line[line.index('"') + 1:-1]
            if field != "str":
                msgstr = [value]
                field = "str"
            # further plural forms are dropped
            elif line.startswith("msgstr[") and not line.startswith("msgstr[0]"):
                field = "skip"
        elif line.startswith('"'):
            if field == "id":
                msgid.append(line[1:-1])
            elif field == "str":
                msgstr.append(line[1:-1])
            elif field == "ctx":
                pending.append(line[1:-1])
    if msgid or msgstr:
        pairs.append(("".join(msgid), "".join(msgstr), context))
    if contexts:
        return [p for p in pairs if p[0]]
    return [(a, b) for a, b, _ in pairs if a]


def gettext_units(job):
    language, domain, path = job
    units = []
    english = []
    names = []
    for msgid, msgstr, context in read_catalog(path, contexts=True):
        source = clean_message(msgid)
        target = clean_message(msgstr)
        english.append(source)
        if target and target != source:
            units.append((language, "mo:" + domain, target))
        if NAME_CONTEXTS.match(context):
            names += [("en", source), (language, target)]
    return units, [("en", "mo:" + domain, e) for e in english if e], names


ROFF_ESCAPE = re.compile(
    r"\\(f(\[[^\]]*\]|\(..|.)|s[-+]?\d+|\*(\[[^\]]*\]|\(..|.)|\(..|\[[^\]]*\]|[&|^%:e\- .])")
ROFF_SPECIAL = {"\\(aq": "'", "\\(dq": '"', "\\(em": " ", "\\(en": " ", "\\(lq": '"',
                "\\(rq": '"', "\\[aq]": "'", "\\[dq]": '"', "\\-": "-", "\\e": "\\",
                "\\(co": " ", "\\(bu": " ", "\\ ": " ", "\\~": " "}


# The quote benchmark (bench/quotes) keeps the typographic quotes that the pages print.
TYPOGRAPHIC = {"\\(lq": "“", "\\(rq": "”", "\\[lq]": "“", "\\[rq]": "”", "\\(oq": "‘",
               "\\(cq": "’", "\\[oq]": "‘", "\\[cq]": "’", "\\(Bq": "„", "\\[Bq]": "„",
               "\\(bq": "‚", "\\[bq]": "‚", "``": "“", "''": "”"}
roff_specials = ROFF_SPECIAL


def roff_text(line):
    for key, value in roff_specials.items():
        line = line.replace(key, value)
    return ROFF_ESCAPE.sub("", line)


def decode(raw):
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("latin-1")


def man_units(job):
    language, path = job
    try:
        opener = gzip.open if path.endswith(".gz") else open
        with opener(path, "rb") as handle:
            text = decode(handle.read())
    except (OSError, EOFError):
        return []
    name = os.path.basename(path)
    name = re.sub(r"\.gz$", "", name)
    source = "man:" + name
    units, paragraph = [], []
    in_literal = False
    for line in text.splitlines():
        if line.startswith((".", "'")):
            macro = line[1:].split(" ", 1)[0].strip()
            if macro in ("nf", "EX"):
                in_literal = True
            elif macro in ("fi", "EE"):
                in_literal = False
            if macro in ("PP", "P", "LP", "SH", "SS", "TP", "IP", "HP", "sp", "br", "RS", "RE",
                         "nf", "fi", "EX", "EE", "TS", "TE") and paragraph:
                units.append(" ".join(paragraph))
                paragraph = []
            if macro == "so":
                return []
            continue
        if in_literal:
            continue
        if not line.strip():
            if paragraph:
                units.append(" ".join(paragraph))
                paragraph = []
            continue
        paragraph.append(roff_text(line).strip())
    if paragraph:
        units.append(" ".join(paragraph))
    return [(language, source, " ".join(u.split())) for u in units if len(u.split()) >= 2]


def fortune_units(job):
    language, path = job
    try:
        with open(path, "rb") as handle:
            text = decode(handle.read())
    except OSError:
        return []
    source = "fortune:" + language + ":" + os.path.basename(path)
    units = []
    for cookie in re.split(r"^%\s*$", text, flags=re.M):
        cookie = " ".join(cookie.split())
        if len(cookie.split()) >= 2:
            units.append((language, source, cookie))
    return units


def package_files(package):
    try:
        out = subprocess.run(["dpkg", "-L", package], capture_output=True, check=True).stdout
    except (subprocess.SubprocessError, OSError):
        return []
    return out.decode("utf-8", "replace").splitlines()


def fortune_jobs():
    jobs = []
    packages = {"fortunes": "en", "fortunes-min": "en", "fortune-mod": "en", "fortunes-br": "pt"}
    for code in ("bg", "cs", "de", "eo", "es", "ga", "it", "pl", "ru", "zh"):
        packages["fortunes-" + code] = code
    for package, language in packages.items():
        for path in package_files(package):
            if not path.startswith(FORTUNE_DIR) or not os.path.isfile(path):
                continue
            if os.path.islink(path) or path.endswith((".dat", ".u8")) or "/off/" in path:
                continue
            jobs.append((language, path))
    return jobs


def man_jobs():
    jobs = []
    for entry in sorted(os.listdir(MAN_DIR)):
        full = os.path.join(MAN_DIR, entry)
        if entry.startswith("man"):
            language, roots = "en", [full]
        else:
            language = language_of_locale(entry)
            if not language:
                continue
            roots = [os.path.join(full, d) for d in sorted(os.listdir(full))]
        for root in roots:
            if not os.path.isdir(root):
                continue
            for name in sorted(os.listdir(root)):
                path = os.path.join(root, name)
                if os.path.isfile(path) and not os.path.islink(path):
                    jobs.append((language, path))
    return jobs


def gettext_jobs(locale_dir=LOCALE_DIR, prefix=""):
    jobs = []
    if not os.path.isdir(locale_dir):
        return jobs
    for entry in sorted(os.listdir(locale_dir)):
        messages = os.path.join(locale_dir, entry, "LC_MESSAGES")
        language = language_of_locale(entry)
        if not language or not os.path.isdir(messages):
            continue
        for name in sorted(os.listdir(messages)):
            domain = name[:-3]
            if name.endswith(".mo") and not SKIPPED_DOMAINS.match(domain):
                jobs.append((language, prefix + domain, os.path.join(messages, name)))
    return jobs


def packaged_files():
    """Every file that the packages in packages.txt ship: only those are read, so the
    model does not depend on whatever else the machine has installed."""
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "packages.txt"), encoding="utf-8") as handle:
        packages = [p for line in handle for p in line.split("#", 1)[0].split()]
    files = set()
    for package in packages:
        files.update(package_files(package))
    return files


def main():
    global roff_specials
    root = None
    names_output = None
    while sys.argv[1].startswith("--"):
        if sys.argv[1] == "--typographic":
            roff_specials = {**ROFF_SPECIAL, **TYPOGRAPHIC}
            del sys.argv[1]
        elif sys.argv[1] == "--root":
            root = sys.argv[2]
            del sys.argv[1:3]
        elif sys.argv[1] == "--names":
            names_output = sys.argv[2]
            del sys.argv[1:3]
        else:
            sys.exit(f"unknown option {sys.argv[1]}")
    output = sys.argv[1]
    shipped = packaged_files()
    seen = set()
    count = 0
    with open(output, "w", encoding="utf-8") as out, ProcessPoolExecutor(JOBS) as pool:
        def emit(units):
            nonlocal count
            for language, source, text in units:
                key = (language, text)
                if key in seen or "\t" in text:
                    continue
                seen.add(key)
                out.write(f"{language}\t{source}\t{text}\n")
                count += 1

        catalogs = [job for job in gettext_jobs() if job[2] in shipped]
        if root:
            # Every catalog under the unpacked downloads is theirs: nothing else is there.
            catalogs += gettext_jobs(os.path.join(root, LIBREOFFICE_DIR), "libreoffice-")
        pages = [job for job in man_jobs() if job[1] in shipped]
        names = set()
        for translated, english, named in pool.map(gettext_units, catalogs, chunksize=8):
            emit(translated)
            emit(english)
            names.update((language, text) for language, text in named if text)
        if names_output:
            with open(names_output, "w", encoding="utf-8") as listed:
                for language, text in sorted(names):
                    if "\t" not in text:
                        listed.write(f"{language}\t{text}\n")
        for units in pool.map(man_units, pages, chunksize=32):
            emit(units)
        for units in pool.map(fortune_units, [j for j in fortune_jobs() if j[1] in shipped],
                              chunksize=1):
            emit(units)
    print(f"extracted {count} units", file=sys.stderr)


if __name__ == "__main__":
    main()
