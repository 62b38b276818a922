"""Splitting units by source and cutting the snippets that the recognizer is judged on."""

import random
import re

from ngram import key_of

TRAIN, CALIBRATION, TEST = "train", "calibration", "test"
LENGTH_CLASSES = ("words2-3", "words8", "paragraph")
SENTENCE_END = re.compile(r"(?<=[.!?;:…])\s+")


def split_of(source):
    bucket = key_of("split:" + source) % 10
    if bucket < 7:
        return TRAIN
    return CALIBRATION if bucket == 7 else TEST


PUNCTUATION = "\"'()[]{},.;:!?¿¡«»„“”‚‘’…*-–—"


def is_prose(text):
    """Most tokens are plain words: not option lists, code or file names."""
    tokens = text.split()
    plain = 0
    for token in tokens:
        word = token.strip(PUNCTUATION)
        if word and all(c.isalpha() or c in "-'’" for c in word):
            plain += 1
    return plain >= 1 and plain >= 0.75 * len(tokens)


def letter_count(text):
    return sum(1 for c in text if c.isalpha())


def cut(unit, rng):
    """The three snippets of one unit: text before a cursor placed in the unit."""
    words = unit.split()
    if len(words) < 2:
        return None
    # A cursor after a random word, at least two words in.
    end = rng.randint(2, len(words))
    before = " ".join(words[:end])
    paragraph = before[-300:]
    if len(before) > 300:
        paragraph = paragraph.split(" ", 1)[-1]
    sentence = SENTENCE_END.split(before)[-1].split()
    if len(sentence) < 2:
        sentence = words[:end]
    short = " ".join(sentence[-rng.choice((2, 3)):])
    eight = " ".join(sentence[-8:])
    made = {"words2-3": short, "words8": eight, "paragraph": paragraph}
    # Snippets of code or option lists judge nothing about the language.
    if not all(is_prose(text) for text in made.values()):
        return None
    return made


def make_snippets(units_by_language, per_language, seed):
    """{language: {length class: [text]}} from up to per_language units per language."""
    out = {}
    for language in sorted(units_by_language):
        rng = random.Random(f"{seed}:{language}")
        units = list(units_by_language[language])
        rng.shuffle(units)
        made = {name: [] for name in LENGTH_CLASSES}
        for unit in units:
            if len(made["paragraph"]) >= per_language:
                break
            snippet = cut(unit, rng)
            if snippet:
                for name in LENGTH_CLASSES:
                    made[name].append(snippet[name])
        out[language] = made
    return out
