#!/usr/bin/env python3
"""Picks code with straight quotes from the held-out man pages of the recognizer's sources,
for the quote benchmark's measure of code that stays straight.

usage: held_out_code.py OUT.jsonl
The code comes from the literal blocks (.EX/.EE, .nf/.fi) of the pages' EXAMPLES (German:
BEISPIELE) sections: shell commands, C and configuration files. Only pages of the test split
are read, of the packages the training reads. Each line of OUT.jsonl is one block with a
straight quote: {"language": "de"|"en", "text": the block's lines, joined by line feeds}.
"""

import json

import gzip
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tools", "train-recognizer"))
import extract  # noqa: E402
import snippets  # noqa: E402

EXAMPLES = re.compile(r'^\.S[HS]\s+"?(EXAMPLES?|BEISPIELE?)"?\s*$', re.I)


def code_blocks(path):
    opener = gzip.open if path.endswith(".gz") else open
    try:
        with opener(path, "rb") as handle:
            text = extract.decode(handle.read())
    except (OSError, EOFError):
        return []
    blocks, block = [], []
    in_examples = literal = False

    def end_block():
        code = "\n".join(block).strip("\n")
        if '"' in code or "'" in code:
            blocks.append(code)
        block.clear()

    for line in text.splitlines():
        if line.startswith(".SH"):
            in_examples = bool(EXAMPLES.match(line))
            literal = False
            end_block()
            continue
        if line.startswith((".", "'")):
            macro = line[1:].split(" ", 1)[0].strip()
            if macro in ("nf", "EX"):
                literal = True
            elif macro in ("fi", "EE"):
                literal = False
                end_block()
            continue
        if in_examples and literal:
            block.append(extract.roff_text(line).rstrip())
    end_block()
    return blocks


def main():
    shipped = extract.packaged_files()
    kept = set()
    for language, path in extract.man_jobs():
        if language not in ("de", "en") or path not in shipped:
            continue
        name = re.sub(r"\.gz$", "", os.path.basename(path))
        if snippets.split_of("man:" + name) != snippets.TEST:
            continue
        kept.update((language, block) for block in code_blocks(path))
    with open(sys.argv[1], "w", encoding="utf-8") as out:
        for language, block in sorted(kept):
            out.write(json.dumps({"language": language, "text": block}, ensure_ascii=False) + "\n")
    for language in ("de", "en"):
        print(f"  {language}: {sum(l == language for l, _ in kept)} code blocks",
              file=sys.stderr)


if __name__ == "__main__":
    main()
