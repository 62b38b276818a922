"""The text normalisation, features and scoring shared by training and evaluation.

recognizer/NgramModel.cpp implements exactly the same normalisation, hashing and
scoring in C++; a change here needs the same change there.
"""

import math
import struct
import unicodedata

MAX_ORDER = 5
# The n-gram lengths looked at: every one costs a lookup per character, and 2- and
# 4-grams of the padded words judge about as well as all of 1 to 5 with fewer mistakes.
ORDERS = tuple(int(o) for o in __import__("os").environ.get("TAVELLE_ORDERS", "2,4")
               .split(","))
MAX_CHARS = 300  # the recognizer looks at the last this many characters
# Whole words are a feature of their own, after the n-gram lengths: a frequent word says
# more than its n-grams do on two or three words of text. TAVELLE_WORDS=0 trains without.
WORDS = __import__("os").environ.get("TAVELLE_WORDS", "1") != "0"
WORD_KIND = MAX_ORDER  # index of the whole-word feature among the per-kind counts
KINDS = MAX_ORDER + 1
WORD_MARK = "\x01"  # hashed in front of the padded word, so no n-gram shares its key


def word_key(word):
    return key_of(WORD_MARK + " " + word + " ")


def is_word_char(c):
    return unicodedata.category(c)[0] in "LM"


def is_space(c):
    return c in "\t\n\v\f\r\x1c\x1d\x1e\x1f\x85" or unicodedata.category(c) in ("Zs", "Zl", "Zp")


def is_digit(c):
    return unicodedata.category(c) == "Nd"


SYMBOLS_OF_CODE = "_=@#\\"


def says_nothing(token, among_lower_case):
    """Whether a token (a run without spaces) is code or a name rather than words of a
    language: a command-line option (-x, --quiet), an identifier or path (file_name, eth0,
    SoupSocket, a=b, usr/share), or capitals only among lower-case text (FILE, UNIX: names
    and placeholders; text all in capitals is words still). Its words would teach or judge
    the language wrongly."""
    if len(token) > 1 and token[0] == "-":
        return True
    if among_lower_case and capitals_only(token):
        return True
    previous = ""
    for i, c in enumerate(token):
        if c in SYMBOLS_OF_CODE:
            return True
        if (c == "/" and 0 < i < len(token) - 1 and is_word_char(token[i + 1])
                and (is_word_char(previous) or is_digit(previous))):
            return True
        if previous and ((is_word_char(c) and is_digit(previous)) or
                         (is_digit(c) and is_word_char(previous))):
            return True
        if (previous and unicodedata.category(c) == "Lu"
                and unicodedata.category(previous) == "Ll"):
            return True
        previous = c
    return False


def capitals_only(token):
    upper = 0
    for c in token:
        kind = unicodedata.category(c)
        if kind == "Ll":
            return False
        upper += kind == "Lu"
    return upper >= 2


def normalized_words(text, limit=MAX_CHARS):
    """Lower-cased words of letters and marks; everything else separates words, and tokens
    that say nothing of the language are left out. Only the last `limit` characters count
    (None: all of them, as the training counts)."""
    text = unicodedata.normalize("NFC", text)
    if limit is not None:
        text = text[-limit:]
    words = []
    among_lower_case = any(unicodedata.category(c) == "Ll" for c in text)
    for token in tokens(text):
        if says_nothing(token, among_lower_case):
            continue
        current = []
        for c in token:
            if is_word_char(c):
                current.append(c)
            elif current:
                words.append("".join(current))
                current = []
        if current:
            words.append("".join(current))
    return [lowered(w) for w in words]


def tokens(text):
    out, current = [], []
    for c in text:
        if is_space(c):
            if current:
                out.append("".join(current))
                current = []
        else:
            current.append(c)
    if current:
        out.append("".join(current))
    return out


def lowered(word):
    """Simple (one to one) lower-case mapping per character, as ICU's u_tolower."""
    out = []
    for c in word:
        low = c.lower()
        out.append(low if len(low) == 1 else low[0])
    return "".join(out)


def word_ngrams(word, orders=range(1, MAX_ORDER + 1)):
    """(order, ngram) pairs of the word padded with a space on each side."""
    padded = " " + word + " "
    out = []
    length = len(padded)
    for order in orders:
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
VERSION = 9
BUCKET_BITS = 16
# A key known to at least this many classes keeps a dense row of bonuses, one per class,
# which the recognizer adds in one vectorised loop.
DENSE_FROM = 12


class Model:
    """The quantised model as the recognizer holds it."""

    def __init__(self, codes, floors, table, step, alpha, exponent, bias, orders, words):
        self.codes = codes          # class index -> language code
        self.floors = floors        # [class][kind] log probability of an unseen n-gram
        #                             (kind: order - 1) or word (kind WORD_KIND)
        self.words = words          # whether whole words are looked up
        self.word_weight = 1.0      # how much more a word's evidence counts than an n-gram's,
        self.word_weight_per_word = 0.0  # ... plus this over the number of words: on few
        #                             words each says more
        self.table = table          # key -> list of (class, bonus)
        self.step = step            # nats per bonus unit
        self.alpha = alpha          # softmax temperature for ...
        self.exponent = exponent    # ... alpha / max(1, features) ** exponent
        self.bias = bias            # per-class log prior, plus ...
        self.short_bias = [0.0] * len(codes)  # ... this over the number of words
        self.orders = orders        # n-gram lengths looked at

    def split_scores(self, text):
        """Per class the log likelihood of the text's n-grams and that of its words, the
        number of features and the number of words."""
        words = normalized_words(text)
        counts = [0] * KINDS
        bonus = [[0] * len(self.codes), [0] * len(self.codes)]
        features = 0
        for word in words:
            keys = [(order - 1, key_of(gram)) for order, gram in word_ngrams(word, self.orders)]
            if self.words:
                keys.append((WORD_KIND, word_key(word)))
            for kind, key in keys:
                counts[kind] += 1
                features += 1
                hit = self.table.get(key)
                if hit:
                    sums = bonus[kind == WORD_KIND]
                    for cls, b in hit:
                        sums[cls] += b
        grams, whole = [], []
        for c in range(len(self.codes)):
            s = sum(counts[k] * self.floors[c][k] for k in range(MAX_ORDER))
            grams.append(s + bonus[0][c] * self.step)
            whole.append(counts[WORD_KIND] * self.floors[c][WORD_KIND] + bonus[1][c] * self.step)
        return grams, whole, features, counts[WORD_KIND]

    def probabilities(self, text):
        return self.calibrate(*self.split_scores(text))

    def calibrate(self, grams, whole, features, words):
        """Probabilities per class, as the recognizer computes them; None without features."""
        if features == 0:
            return None
        scale = self.alpha / max(1.0, features) ** self.exponent
        word_weight = self.word_weight + self.word_weight_per_word / max(1, words)
        logits = [scale * (g + word_weight * w) + b + short / max(1, words)
                  for g, w, b, short in zip(grams, whole, self.bias, self.short_bias)]
        top = max(logits)
        exps = [math.exp(l - top) for l in logits]
        total = sum(exps)
        return [e / total for e in exps]

    def write(self, path):
        """Binary layout read by recognizer/NgramModel.cpp (little endian).

        Keys known to many classes, which most lookups hit, sit in a small open-addressed
        table of (key, row) slots, each row a dense run of bonuses, one byte per class. The others sit
        in buckets of the key's top bits: a directory of byte offsets into one stream of
        records, per key its low 16 bits, a count byte and that many (class, bonus) pairs.
        """
        buckets = 1 << BUCKET_BITS
        width = (len(self.codes) + 15) // 16 * 16
        dense = sorted(k for k, e in self.table.items() if len(e) >= DENSE_FROM and k != 0)
        dense_bits = max(4, (2 * len(dense) - 1).bit_length())
        slots = [0] * (1 << dense_bits)
        slot_rows = [0] * (1 << dense_bits)
        rows = []
        mask = (1 << dense_bits) - 1
        for key in dense:
            slot = key & mask
            while slots[slot]:
                slot = (slot + 1) & mask
            slots[slot] = key
            slot_rows[slot] = len(rows)
            row = bytearray(width)
            for cls, b in self.table[key]:
                row[cls] = b
            rows.append(bytes(row))
        dense_set = set(dense)
        by_bucket = [[] for _ in range(buckets)]
        for key, entries in self.table.items():
            if key not in dense_set:
                by_bucket[key >> (32 - BUCKET_BITS)].append((key & 0xFFFF, entries))
        directory, records = [], bytearray()
        for bucket in by_bucket:
            bucket.sort()
            directory.append(len(records))
            for fingerprint, entries in bucket:
                records += struct.pack("<HB", fingerprint, len(entries))
                for cls, b in sorted(entries):
                    records += bytes((cls, b))
        directory.append(len(records))
        record_bytes = len(records)
        while len(records) % 4:
            records.append(0)
        with open(path, "wb") as out:
            out.write(MAGIC)
            order_mask = sum(1 << (o - 1) for o in self.orders) | (self.words << WORD_KIND)
            out.write(struct.pack("<IHBBfffff", VERSION, len(self.codes), order_mask,
                                  MAX_ORDER, self.step, self.alpha, self.exponent,
                                  self.word_weight, self.word_weight_per_word))
            for code in self.codes:
                out.write(code.encode("ascii").ljust(8, b"\0"))
            for c in range(len(self.codes)):
                out.write(struct.pack("<ff", self.bias[c], self.short_bias[c]))
                out.write(struct.pack(f"<{KINDS}f", *self.floors[c]))
            out.write(struct.pack("<IIIIII", BUCKET_BITS, len(self.table) - len(dense),
                                  record_bytes, width, dense_bits, len(rows)))
            out.write(struct.pack(f"<{buckets + 1}I", *directory))
            out.write(records)
            for key, row in zip(slots, slot_rows):
                out.write(struct.pack("<II", key, row))
            for row in rows:
                out.write(row)
