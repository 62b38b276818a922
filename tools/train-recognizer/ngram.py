"""The text normalisation, features and scoring shared by training and evaluation.

recognizer/NgramModel.cpp implements exactly the same normalisation, hashing and
scoring in C++; a change here needs the same change there.
"""

import math
import struct
import unicodedata

MAX_ORDER = 5
MAX_CHARS = 300  # the recognizer looks at the last this many characters


def is_word_char(c):
    return unicodedata.category(c)[0] in "LM"


def normalized_words(text):
    """Lower-cased words of letters and marks; everything else separates words."""
    text = unicodedata.normalize("NFC", text)[-MAX_CHARS:]
    words, current = [], []
    for c in text:
        if is_word_char(c):
            current.append(c)
        elif current:
            words.append("".join(current))
            current = []
    if current:
        words.append("".join(current))
    return [lowered(w) for w in words]


def lowered(word):
    """Simple (one to one) lower-case mapping per character, as ICU's u_tolower."""
    out = []
    for c in word:
        low = c.lower()
        out.append(low if len(low) == 1 else low[0])
    return "".join(out)


def word_ngrams(word, max_order=MAX_ORDER):
    """(order, ngram) pairs of the word padded with a space on each side."""
    padded = " " + word + " "
    out = []
    length = len(padded)
    for order in range(1, max_order + 1):
        for i in range(0, length - order + 1):
            gram = padded[i:i + order]
            if gram != " ":
                out.append((order, gram))
    return out


def key_of(gram):
    """FNV-1a over the UTF-8 bytes, then a murmur finaliser; never 0."""
    h = 0x811C9DC5
    for b in gram.encode("utf-8"):
        h ^= b
        h = (h * 0x01000193) & 0xFFFFFFFF
    h ^= h >> 16
    h = (h * 0x85EBCA6B) & 0xFFFFFFFF
    h ^= h >> 13
    h = (h * 0xC2B2AE35) & 0xFFFFFFFF
    h ^= h >> 16
    return h


MAGIC = b"TVNG"
VERSION = 3
BUCKET_BITS = 16
# A key known to at least this many classes keeps a dense row of bonuses, one per class,
# which the recognizer adds in one vectorised loop.
DENSE_FROM = 12
DENSE_MARK = 0xFF


class Model:
    """The quantised model as the recognizer holds it."""

    def __init__(self, codes, floors, table, step, alpha, exponent, bias):
        self.codes = codes          # class index -> language code
        self.floors = floors        # [class][order-1] log probability of an unseen n-gram
        self.table = table          # key -> list of (class, bonus)
        self.step = step            # nats per bonus unit
        self.alpha = alpha          # softmax temperature for ...
        self.exponent = exponent    # ... alpha / max(1, features) ** exponent
        self.bias = bias            # per-class log prior

    def raw_scores(self, text):
        words = normalized_words(text)
        counts = [0] * MAX_ORDER
        bonus = [0] * len(self.codes)
        features = 0
        for word in words:
            for order, gram in word_ngrams(word):
                counts[order - 1] += 1
                features += 1
                hit = self.table.get(key_of(gram))
                if hit:
                    for cls, b in hit:
                        bonus[cls] += b
        scores = []
        for c in range(len(self.codes)):
            s = sum(counts[o] * self.floors[c][o] for o in range(MAX_ORDER))
            scores.append(s + bonus[c] * self.step)
        return scores, features

    def probabilities(self, text, alpha=None, exponent=None):
        scores, features = self.raw_scores(text)
        return self.calibrate(scores, features, alpha, exponent)

    def calibrate(self, scores, features, alpha=None, exponent=None):
        alpha = self.alpha if alpha is None else alpha
        exponent = self.exponent if exponent is None else exponent
        if features == 0:
            return None
        scale = alpha / max(1.0, features) ** exponent
        logits = [scale * s + b for s, b in zip(scores, self.bias)]
        top = max(logits)
        exps = [math.exp(l - top) for l in logits]
        total = sum(exps)
        return [e / total for e in exps]

    def write(self, path):
        """Binary layout read by recognizer/NgramModel.cpp (little endian).

        A directory of byte offsets, one per bucket of the key's top bits, points into one
        stream of records, so that a lookup touches the directory and then one run of
        bytes: per key its low 16 bits, a count byte and that many (class, bonus) pairs,
        or the mark 0xFF and the 32-bit index of a dense row.
        """
        buckets = 1 << BUCKET_BITS
        by_bucket = [[] for _ in range(buckets)]
        for key, entries in self.table.items():
            by_bucket[key >> (32 - BUCKET_BITS)].append((key & 0xFFFF, entries))
        width = (len(self.codes) + 15) // 16 * 16
        directory, records, rows = [], bytearray(), []
        for bucket in by_bucket:
            bucket.sort()
            directory.append(len(records))
            for fingerprint, entries in bucket:
                records += struct.pack("<H", fingerprint)
                if len(entries) >= DENSE_FROM:
                    row = bytearray(width)
                    for cls, b in entries:
                        row[cls] = b
                    records += struct.pack("<BI", DENSE_MARK, len(rows))
                    rows.append(bytes(row))
                    continue
                records.append(len(entries))
                for cls, b in sorted(entries):
                    records += bytes((cls, b))
        directory.append(len(records))
        record_bytes = len(records)
        while len(records) % 4:
            records.append(0)
        with open(path, "wb") as out:
            out.write(MAGIC)
            out.write(struct.pack("<IHHfff", VERSION, len(self.codes), MAX_ORDER, self.step,
                                  self.alpha, self.exponent))
            for code in self.codes:
                out.write(code.encode("ascii").ljust(8, b"\0"))
            for c in range(len(self.codes)):
                out.write(struct.pack("<f", self.bias[c]))
                out.write(struct.pack(f"<{MAX_ORDER}f", *self.floors[c]))
            out.write(struct.pack("<IIIII", BUCKET_BITS, len(self.table), record_bytes, width,
                                  len(rows)))
            out.write(struct.pack(f"<{buckets + 1}I", *directory))
            out.write(records)
            for row in rows:
                out.write(row)
