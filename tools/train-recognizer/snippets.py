"""Splitting units by source and cutting the snippets that the recognizer is judged on."""

import collections
import random
import re

from ngram import key_of, normalized_words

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


def word_pairs(texts):
    """The pairs of successive words of the texts, as the recognizer segments them."""
    pairs = set()
    for text in texts:
        words = normalized_words(text, limit=None)
        pairs.update(zip(words, words[1:]))
    return pairs


def pair_counts(texts):
    """How many texts have each pair of successive words."""
    counts = collections.Counter()
    for text in texts:
        words = normalized_words(text, limit=None)
        counts.update(set(zip(words, words[1:])))
    return counts


def mostly_shared(text, pairs):
    """At least half the words of the text stand in runs of two or more that the English
    original has too: a name or a phrase left untranslated, not text of its label."""
    words = normalized_words(text, limit=None)
    covered = set()
    for i in range(len(words) - 1):
        if (words[i], words[i + 1]) in pairs:
            covered.update((i, i + 1))
    return bool(words) and 2 * len(covered) >= len(words)


def cut(unit, rng, english=None):
    """The three snippets of one unit: text before a cursor placed in the unit; None when
    they are not prose or (with `english`, the word pairs of the unit's English original)
    mostly English."""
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
    if english and any(mostly_shared(text, english) for text in made.values()):
        return None
    return made


def make_snippets(units_by_language, per_language, seed, english=None):
    """{language: {length class: [text]}} from up to per_language units per language;
    english(language, unit), if given, returns the word pairs of the unit's English original
    (or None)."""
    out = {}
    for language in sorted(units_by_language):
        rng = random.Random(f"{seed}:{language}")
        units = list(units_by_language[language])
        rng.shuffle(units)
        made = {name: [] for name in LENGTH_CLASSES}
        for unit in units:
            if len(made["paragraph"]) >= per_language:
                break
            snippet = cut(unit, rng, english(language, unit) if english else None)
            if snippet:
                for name in LENGTH_CLASSES:
                    made[name].append(snippet[name])
        out[language] = made
    return out
