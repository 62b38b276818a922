#!/usr/bin/env python3
"""Trains the character n-gram language model from extracted units.

usage: train.py UNITS.tsv MODEL.bin [--snippets TEST-SNIPPETS.tsv] [--snippets-only]
                [--names NAMES.tsv]

Units are split by source into train (70 %), calibration (10 %) and test (20 %).
Counts come from the train split only; the softmax temperature is fitted on snippets
of the calibration split; the figures printed at the end are for the test split.
"""

import argparse
import collections
import heapq
import math
import os
import pickle
import sys
import unicodedata

import numpy
from concurrent.futures import ProcessPoolExecutor

import ngram
import snippets as snip

# Worker processes; all cores unless TAVELLE_TRAIN_JOBS says fewer.
JOBS = int(os.environ.get("TAVELLE_TRAIN_JOBS", "0")) or None
# A language with fewer training units than this joins the pooled class.
MIN_UNITS = 600
POOL = "und"
# n-grams kept per class: the most frequent ones, fewer for classes whose script
# German and English text never shows.
KEEP_LATIN = 16000
KEEP_OTHER = 2500
# German and English are told apart from each other and from everything else most often.
KEEP_TARGET = 40000
# Whole words kept per class, the most frequent ones.
KEEP_WORDS_TARGET = 30000
KEEP_WORDS_LATIN = 6000
KEEP_WORDS_OTHER = 300
MIN_COUNT = 2
SMOOTHING = 0.5
STEP = 1.0 / 16
TARGETS = ("de", "en")
THIRD = ("fr", "nl", "da", "sv", "es", "it")
EXTRA = ("af", "pl", "pt", "nb", "ca", "ro", "cs", "fi", "id", "tr", "hu", "eo")
EVAL_PER_LANGUAGE = 3000
# Snippets of the calibration split that the temperature is fitted on: all German and
# English units it has, and as many of each other language as the smaller ones have.
CALIBRATION_PER_TARGET = 100000
CALIBRATION_PER_OTHER = 2000


def training_words(text):
    return ngram.normalized_words(text, limit=None)


def is_latin_letter(c):
    return ("a" <= c <= "z" or "\u00c0" <= c < "\u0250" or "\u1e00" <= c < "\u1f00"
            or unicodedata.category(c) == "Mn")


def count_class(job):
    name, units = job
    words = collections.Counter()
    for unit in units:
        words.update(training_words(unit))
    grams = collections.Counter()
    for word, n in words.items():
        for _, gram in ngram.word_ngrams(word):
            grams[gram] += n
    latin = sum(n for w, n in words.items() if all(is_latin_letter(c) for c in w))
    is_latin = latin >= 0.5 * max(1, sum(words.values()))
    return name, grams, words, is_latin


# Words that mark a text as English (or German) in any of the other languages: untranslated
# paragraphs in translated man pages and catalogs would otherwise teach the wrong class.
ENGLISH_MARKERS = frozenset(
    "the and with that this which you your from have when are should would been there their "
    "must into than these those does whether about".split())
GERMAN_MARKERS = frozenset(
    "der die das und ist nicht mit für eine werden wird auf sich dem des oder wenn auch".split())
PUNCTUATION = snip.PUNCTUATION
is_prose = snip.is_prose


def marked(tokens, markers):
    hits = sum(1 for t in tokens if t.strip(PUNCTUATION).lower() in markers)
    return hits >= 2 and hits >= 0.1 * len(tokens)


def load(path, origins=None):
    """Units by split and language, without code-like units and foreign-language ones.
    With `origins` (a dict), also {(language, text): the English units of its source} of
    the test split's translated units."""
    units = collections.defaultdict(lambda: collections.defaultdict(list))
    english = set()
    english_of_source = collections.defaultdict(list)
    rows = []
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            language, source, text = line.rstrip("\n").split("\t", 2)
            if not is_prose(text):
                continue
            if language == "en":
                english.add(text.lower())
                english_of_source[source].append(text)
            rows.append((language, source, text))
    dropped = 0
    for language, source, text in rows:
        tokens = text.split()
        if language == "en":
            foreign = marked(tokens, GERMAN_MARKERS)
        else:
            foreign = text.lower() in english or marked(tokens, ENGLISH_MARKERS)
        if foreign:
            dropped += 1
            continue
        split = snip.split_of(source)
        units[split][language].append(text)
        if origins is not None and split == snip.TEST and language != "en":
            origins[(language, text)] = english_of_source.get(source, ())
    if origins is not None:
        origins[None] = [text for texts in english_of_source.values() for text in texts]
    # The same string in another program's catalog is not held out.
    seen = {(lang, t) for lang, texts in units[snip.TRAIN].items() for t in texts}
    for split in (snip.CALIBRATION, snip.TEST):
        for language, texts in units[split].items():
            units[split][language] = [t for t in texts if (language, t) not in seen]
    print(f"  {len(rows)} prose units, {dropped} dropped as another language", file=sys.stderr)
    return units


# Classes that stand for several languages. Their names have the form "und-…": the
# recognizer reports them all as "und". Languages of other scripts than Latin never look
# like German or English, so one class per script family is enough for them; close
# variants share the class of their larger sibling.
POOLS = {
    "nn": "nb", "bs": "hr",
    "be": "und-cyrl", "bg": "und-cyrl", "kk": "und-cyrl", "mk": "und-cyrl", "mn": "und-cyrl",
    "ru": "und-cyrl", "sr": "und-cyrl", "uk": "und-cyrl", "ky": "und-cyrl", "tg": "und-cyrl",
    "tt": "und-cyrl",
    "ar": "und-arab", "fa": "und-arab", "ug": "und-arab", "ps": "und-arab", "ckb": "und-arab",
    "ja": "und-cjk", "zh": "und-cjk", "ko": "und-kore",
    "el": "und-misc", "he": "und-misc", "hy": "und-misc", "ka": "und-misc", "yi": "und-misc",
}


def class_of(language, sizes):
    if language in POOLS:
        return POOLS[language]
    return language if sizes[language] >= MIN_UNITS else POOL


def build(train_units):
    sizes = collections.Counter({lang: len(u) for lang, u in train_units.items()})
    grouped = collections.defaultdict(list)
    for lang, units in train_units.items():
        grouped[class_of(lang, sizes)].extend(units)
    codes = sorted(grouped)
    with ProcessPoolExecutor(JOBS) as pool:
        counted = dict((name, (grams, words, latin)) for name, grams, words, latin in
                       pool.map(count_class, [(c, grouped[c]) for c in codes]))
    vocab = [set() for _ in range(ngram.KINDS)]
    for grams, words, _ in counted.values():
        for gram in grams:
            vocab[len(gram) - 1].add(gram)
        vocab[ngram.WORD_KIND].update(words)

    floors, table = [], collections.defaultdict(list)
    for index, code in enumerate(codes):
        grams, words, latin = counted[code]
        totals = [0] * ngram.KINDS
        for gram, n in grams.items():
            totals[len(gram) - 1] += n
        totals[ngram.WORD_KIND] = sum(words.values())
        denominators = [totals[k] + SMOOTHING * len(vocab[k]) for k in range(ngram.KINDS)]
        floor = [math.log(SMOOTHING / d) for d in denominators]
        floors.append(floor)

        def add(key, kind, n):
            bonus = round((math.log((n + SMOOTHING) / denominators[kind]) - floor[kind]) / STEP)
            table[key].append((index, max(1, min(255, bonus))))

        keep = KEEP_TARGET if code in TARGETS else KEEP_LATIN if latin else KEEP_OTHER
        kept = heapq.nlargest(keep, ((g, n) for g, n in grams.items()
                                     if n >= MIN_COUNT and len(g) in ngram.ORDERS),
                              key=lambda item: (item[1], item[0]))
        for gram, n in kept:
            add(ngram.key_of(gram), len(gram) - 1, n)
        kept_words = []
        if ngram.WORDS:
            keep = (KEEP_WORDS_TARGET if code in TARGETS else KEEP_WORDS_LATIN if latin
                    else KEEP_WORDS_OTHER)
            kept_words = heapq.nlargest(keep, ((w, n) for w, n in words.items()
                                               if n >= MIN_COUNT),
                                        key=lambda item: (item[1], item[0]))
            for word, n in kept_words:
                add(ngram.word_key(word), ngram.WORD_KIND, n)
        print(f"  {code}: {len(grouped[code])} units, {len(kept)} n-grams, "
              f"{len(kept_words)} words{'' if latin else ' (other script)'}", file=sys.stderr)
    # Two n-grams of one class that share a key: keep the larger bonus.
    for key, entries in table.items():
        best = {}
        for cls, b in entries:
            best[cls] = max(b, best.get(cls, 0))
        table[key] = sorted(best.items())
    return ngram.Model(codes, floors, dict(table), STEP, 1.0, 0.0, [0.0] * len(codes),
                       ngram.ORDERS, ngram.WORDS)


_worker_model = None


def _use_model(model):
    global _worker_model
    _worker_model = model


def scored(texts):
    return [_worker_model.split_scores(t) for t in texts]


def score_all(model, texts):
    """Split scores (n-grams, words, features) of many texts; the workers receive the model
    once each."""
    chunks = [texts[i:i + 500] for i in range(0, len(texts), 500)]
    with ProcessPoolExecutor(JOBS, initializer=_use_model, initargs=(model,)) as pool:
        out = []
        for part in pool.map(scored, chunks):
            out.extend(part)
    return out


def fit_temperature(model, calibration):
    """Alpha, its length exponent, a prior for German and English and the word weight with
    the lowest log loss of the three outcomes that matter: German, English, anything else."""
    texts, truths, weights = [], [], []
    calibration = {lang: classes for lang, classes in calibration.items()
                   if classes[snip.LENGTH_CLASSES[0]]}
    others = [lang for lang in calibration if lang not in TARGETS]
    for language, classes in calibration.items():
        truth = TARGETS.index(language) if language in TARGETS else 2
        count = sum(len(classes[name]) for name in snip.LENGTH_CLASSES)
        # German and English a quarter each, the other languages the other half.
        weight = 0.25 / count if language in TARGETS else 0.5 / (count * len(others))
        for name in snip.LENGTH_CLASSES:
            for t in classes[name]:
                texts.append(t)
                truths.append(truth)
                weights.append(weight)
    everything = score_all(model, texts)
    keep = [i for i, r in enumerate(everything) if r[2] > 0]
    raw = [everything[i] for i in keep]
    truths = numpy.array([truths[i] for i in keep])
    weights = numpy.array([weights[i] for i in keep])
    weights /= weights.sum()
    grams = numpy.array([r[0] for r in raw])
    whole = numpy.array([r[1] for r in raw])
    features = numpy.maximum(1.0, numpy.array([r[2] for r in raw], dtype=float))
    words = numpy.maximum(1.0, numpy.array([r[3] for r in raw], dtype=float))
    de, en = model.codes.index("de"), model.codes.index("en")
    target = numpy.zeros(len(model.codes), dtype=bool)
    target[[de, en]] = True
    rows = numpy.arange(len(truths))

    def loss(parameters):
        alpha, exponent, bias, word_weight, per_word, short_bias = parameters
        scores = grams + (word_weight + per_word / words)[:, None] * whole
        scores -= scores.max(axis=1, keepdims=True)
        logits = (scores * (alpha * features ** -exponent)[:, None] +
                  (bias + short_bias / words)[:, None] * target)
        logits -= logits.max(axis=1, keepdims=True)
        p = numpy.exp(logits)
        p /= p.sum(axis=1, keepdims=True)
        three = numpy.stack([p[:, de], p[:, en], 1.0 - p[:, de] - p[:, en]], axis=1)
        chosen = numpy.clip(three[rows, truths], 1e-12, 1.0)
        return float(-(weights * numpy.log(chosen)).sum())

    # Coordinate descent in shrinking steps from a fixed start: deterministic, and a few
    # hundred evaluations instead of a grid's thousands.
    parameters = [0.3, 0.4, 1.5, 3.0 if model.words else 1.0, 0.0, 0.0]
    steps = [0.02, 0.05, 0.25, 0.25 if model.words else 0.0, 0.25 if model.words else 0.0, 0.25]
    best = loss(parameters)
    for _ in range(3):
        for i, step in enumerate(steps):
            for scale in (8, 4, 2, 1, 0.5, 0.25):
                improved = step > 0
                while improved:
                    improved = False
                    for delta in (step * scale, -step * scale):
                        trial = list(parameters)
                        trial[i] += delta
                        if trial[0] <= 0 or trial[3] < 0 or trial[3] + trial[4] < 0:
                            continue
                        value = loss(trial)
                        if value < best - 1e-9:
                            best, parameters, improved = value, trial, True
    alpha, exponent, bias, word_weight, per_word, short_bias = parameters
    print(f"  alpha {alpha:.4f}, exponent {exponent:.2f}, German/English prior {bias:.3f} "
          f"+ {short_bias:.3f} / words, word weight {word_weight:.3f} + {per_word:.3f} / words, "
          f"log loss {best:.4f}", file=sys.stderr)
    model.alpha, model.exponent = alpha, exponent
    model.word_weight, model.word_weight_per_word = word_weight, per_word
    model.bias = [bias if t else 0.0 for t in target]
    model.short_bias = [short_bias if t else 0.0 for t in target]


def judge(model, texts):
    """(language, confidence, letters) as the detector and resolver would see them."""
    raw = score_all(model, texts)
    de, en = model.codes.index("de"), model.codes.index("en")
    out = []
    for text, scores in zip(texts, raw):
        p = model.calibrate(*scores)
        p_de, p_en = (p[de], p[en]) if p else (0.0, 0.0)
        out.append(("de" if p_de > p_en else "en", max(p_de, p_en), snip.letter_count(text)))
    return out


def confident(confidence, letters):
    return (letters >= 20 and confidence >= 0.6) or (letters >= 6 and confidence >= 0.9)


def report(model, test):
    print("class       right%  wrong%  FC6%   FCextra%")
    for name in snip.LENGTH_CLASSES:
        right = wrong = total = 0
        for language in TARGETS:
            for lang, conf, letters in judge(model, test[language][name]):
                total += 1
                if confident(conf, letters):
                    right += lang == language
                    wrong += lang != language
        fc = {}
        for group in (THIRD, EXTRA):
            hits = count = 0
            for language in group:
                if language not in test:
                    continue
                for _, conf, letters in judge(model, test[language][name]):
                    count += 1
                    hits += confident(conf, letters)
            fc[group] = 100.0 * hits / max(1, count)
        print(f"{name:11s} {100.0 * right / total:6.1f}  {100.0 * wrong / total:6.2f}  "
              f"{fc[THIRD]:5.2f}  {fc[EXTRA]:5.2f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("units")
    parser.add_argument("model")
    parser.add_argument("--snippets", help="where to write the held-out test snippets")
    parser.add_argument("--no-report", action="store_true")
    parser.add_argument("--snippets-only", action="store_true",
                        help="only cut the test snippets: no counting, no model written")
    parser.add_argument("--names", help="catalog messages that are names (extract.py "
                        "--names): not judged as test snippets")
    parser.add_argument("--counts-cache", help="pickle of the counted model, for trying "
                        "calibration and format changes without counting again")
    args = parser.parse_args()

    origins = {}
    units = load(args.units, origins)
    evaluated = set(TARGETS + THIRD + EXTRA)
    pairs_of_source = {}

    # A test snippet that is mostly its catalog's or page's English (a name, an untranslated
    # phrase) is not text of its label and is not judged. A unit whose source has no English
    # original (a page whose English the training lacks, a fortune) is compared with the
    # word pairs that English units use at least ten times as often as its language's
    # training units: both hold some text of the other language.
    def english(language, unit):
        originals = origins.get((language, unit))
        if originals is None:
            return None
        if not originals:
            if language not in pairs_of_source:
                if None not in pairs_of_source:
                    pairs_of_source[None] = snip.pair_counts(origins[None])
                english_counts, english_total = pairs_of_source[None], len(origins[None])
                own = units[snip.TRAIN][language]
                own_counts = snip.pair_counts(own)
                pairs_of_source[language] = {
                    pair for pair, n in english_counts.items()
                    if n * len(own) >= 10 * own_counts.get(pair, 0) * english_total}
            return pairs_of_source[language]
        key = id(originals)
        if key not in pairs_of_source:
            pairs_of_source[key] = snip.word_pairs(originals)
        return pairs_of_source[key]

    names = set()
    if args.names:
        with open(args.names, encoding="utf-8") as handle:
            names = {tuple(line.rstrip("\n").split("\t", 1)) for line in handle}
    test = snip.make_snippets({lang: [t for t in u if (lang, t) not in names]
                               for lang, u in units[snip.TEST].items() if lang in evaluated},
                              EVAL_PER_LANGUAGE, "test", english)
    if args.snippets:
        with open(args.snippets, "w", encoding="utf-8") as out:
            for language in sorted(test):
                for name in snip.LENGTH_CLASSES:
                    for text in test[language][name]:
                        out.write(f"{language}\t{name}\t{text}\n")
    if args.snippets_only:
        return
    if args.counts_cache and os.path.exists(args.counts_cache):
        with open(args.counts_cache, "rb") as handle:
            model = pickle.load(handle)
    else:
        print("counting", file=sys.stderr)
        model = build(units[snip.TRAIN])
        if args.counts_cache:
            with open(args.counts_cache, "wb") as handle:
                pickle.dump(model, handle)
    print(f"  {len(model.table)} keys, {sum(len(e) for e in model.table.values())} entries",
          file=sys.stderr)
    held = units[snip.CALIBRATION]
    calibration = snip.make_snippets({t: held[t] for t in TARGETS}, CALIBRATION_PER_TARGET,
                                     "calibration")
    calibration.update(snip.make_snippets({lang: u for lang, u in held.items()
                                           if lang not in TARGETS},
                                          CALIBRATION_PER_OTHER, "calibration"))
    print("calibrating", file=sys.stderr)
    fit_temperature(model, calibration)
    model.write(args.model)
    if not args.no_report:
        report(model, test)


if __name__ == "__main__":
    main()
