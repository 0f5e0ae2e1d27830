#!/usr/bin/env python3
"""Writes the Unicode character tables of the text engine from the installed
Unicode Character Database (the files of Debian's unicode-data package).

Usage: make_ucd_tables.py UCD_DIR TABLES VALUES

TABLES receives the tables (included by UnicodeData.cpp), VALUES the header of
the value numbering (UnicodeValues.h), so each number is written once, here.

The value numbering of every property is the text engine's own and is fixed
by the lists below; other code stores and compares these numbers. Every value
the database uses must have a number here or a mapping that says what it
becomes, so a database with a value this generator does not know fails the
build instead of producing a table with a hole.

Two rules keep the numbering stable across database versions:
- Scripts without a code in SCRIPT_CODES (those encoded after the list was
  fixed) get 126, as Common, Inherited and Unknown do. An unassigned code
  point inside a block takes the script that most of the block's assigned
  characters have (126 when they are all Common or Inherited).
- Property values newer than the numbering map to the value the character
  had before the split, following the fallbacks of the break algorithms:
  line-break CP to CL, HL and RI to AL, CJ to NS, EB to ID, EM and ZWJ to CM
  (an emoji modifier and a joiner stay on their base); word-break
  Hebrew_Letter to ALetter, Single_Quote to MidNumLet, ZWJ to Extend,
  Double_Quote, Regional_Indicator and WSegSpace to Other; grapheme-break ZWJ
  to Extend, Regional_Indicator and Prepend to Other (only the Thai and Lao
  leading vowels are Prepend here); bidi classes LRI, RLI, FSI and PDI to BN
  (the class they had as unassigned default-ignorable code points).
"""
import collections
import os
import re
import sys

MAX = 0x110000

GENERAL_CATEGORIES = {
    "Cc": 9, "Cf": 10, "Cn": 11, "Co": 12, "Cs": 13, "Ll": 17, "Lm": 18, "Lo": 19, "Lt": 20, "Lu": 21,
    "Mc": 25, "Me": 26, "Mn": 27, "Nd": 33, "Nl": 34, "No": 35, "Pc": 41, "Pd": 42, "Pe": 43, "Pf": 44,
    "Pi": 45, "Po": 46, "Ps": 47, "Sc": 49, "Sk": 50, "Sm": 51, "So": 52, "Zl": 57, "Zp": 58, "Zs": 59,
}
LU, LL = GENERAL_CATEGORIES["Lu"], GENERAL_CATEGORIES["Ll"]

LINE_BREAK_CLASSES = [
    "OP", "CL", "QU", "GL", "NS", "EX", "SY", "IS", "PR", "PO", "NU", "AL", "ID", "IN", "HY", "BA", "BB",
    "B2", "ZW", "CM", "WJ", "H2", "H3", "JL", "JV", "JT", "CB", "BK", "CR", "LF", "NL", "SP", "AI", "SA",
    "SG", "XX",
]
LINE_BREAK_FALLBACKS = {"CP": "CL", "HL": "AL", "RI": "AL", "CJ": "NS", "EB": "ID", "EM": "CM", "ZWJ": "CM"}

WORD_BREAK_CLASSES = [
    "ExtendNumLet", "Format", "Katakana", "ALetter", "MidLetter", "MidNum", "Numeric", "Other", "CR", "LF",
    "Extend", "MidNumLet", "Newline",
]
WORD_BREAK_FALLBACKS = {
    "Hebrew_Letter": "ALetter", "Single_Quote": "MidNumLet", "ZWJ": "Extend", "Double_Quote": "Other",
    "Regional_Indicator": "Other", "WSegSpace": "Other",
}

GRAPHEME_CLASSES = {"Other": 0, "CR": 1, "LF": 2, "Control": 3, "Extend": 4, "L": 5, "V": 6, "T": 7,
                    "LV": 8, "LVT": 8, "SpacingMark": 11}
GRAPHEME_FALLBACKS = {"ZWJ": "Extend", "Regional_Indicator": "Other", "Prepend": "Other"}
GRAPHEME_PREPEND = list(range(0x0E40, 0x0E45)) + list(range(0x0EC0, 0x0EC5))
GRAPHEME_INDIC_VIRAMA = 12
GRAPHEME_JOINER = 13
GRAPHEME_JOINER_CODE_POINTS = [0x17D2, 0x1039, 0x1B44]
GRAPHEME_BOUND_CONSONANT = 14
INDIC_SCRIPTS = ["Beng", "Deva", "Gujr", "Guru", "Knda", "Mlym", "Orya", "Sinh", "Taml", "Telu"]
JOINER_SCRIPTS = INDIC_SCRIPTS + ["Khmr", "Mymr", "Bali"]

SCRIPT_CODES = {
    "Arab": 1, "Armn": 2, "Bali": 3, "Beng": 4, "Bopo": 5, "Brai": 6, "Bugi": 7, "Buhd": 8, "Cans": 9,
    "Cher": 10, "Cprt": 12, "Cyrl": 13, "Deva": 14, "Dsrt": 15, "Ethi": 16, "Geor": 17, "Glag": 18,
    "Goth": 19, "Grek": 20, "Gujr": 21, "Guru": 22, "Hang": 23, "Hani": 24, "Hano": 25, "Hebr": 26,
    "Hira": 27, "Ital": 29, "Kana": 30, "Khar": 31, "Khmr": 32, "Knda": 33, "Laoo": 34, "Latn": 35,
    "Limb": 36, "Linb": 37, "Mlym": 38, "Mong": 39, "Mymr": 40, "Nkoo": 41, "Ogam": 42, "Orya": 43,
    "Osma": 44, "Phag": 45, "Phnx": 46, "Runr": 47, "Shaw": 48, "Sinh": 49, "Sylo": 50, "Syrc": 51,
    "Tagb": 52, "Tale": 53, "Talu": 54, "Taml": 55, "Telu": 56, "Tfng": 57, "Tglg": 58, "Thaa": 59,
    "Thai": 60, "Tibt": 61, "Ugar": 62, "Xpeo": 63, "Xsux": 64, "Yiii": 65, "Copt": 66,
}
SCRIPT_NONE = 126

BIDI_CLASSES = ["AL", "AN", "B", "BN", "CS", "EN", "ES", "ET", "L", "LRE", "LRO", "NSM", "ON", "PDF", "R",
                "RLE", "RLO", "S", "WS"]
BIDI_FALLBACKS = {"LRI": "BN", "RLI": "BN", "FSI": "BN", "PDI": "BN"}

JOINING_TYPES = {"U": 0, "C": 1, "T": 2, "D": 3, "L": 4, "R": 5}

# Case-mapping conditions the callers pass: Turkic casing, and the full
# (multi-character) mappings instead of the simple ones.
CASE_TURKIC = 1
CASE_FULL = 4


def fail(message):
    sys.exit("make_ucd_tables.py: " + message)


def numbered(names, fallbacks, what):
    table = {name: i for i, name in enumerate(names)} if isinstance(names, list) else dict(names)

    def number(value):
        value = fallbacks.get(value, value)
        if value not in table:
            fail(f"the {what} value {value} has no number")
        return table[value]

    def number_all(values):
        """The numbers of a list of values, each distinct value looked up once."""
        numbers = {v: number(v) for v in set(values)}
        return [numbers[v] for v in values]
    return number_all


class Database:
    def __init__(self, folder):
        self.folder = folder
        self.aliases = collections.defaultdict(dict)
        for fields in self.lines("PropertyValueAliases.txt"):
            for name in fields[1:]:
                self.aliases[fields[0]][name] = fields[1]

    def path(self, name):
        path = os.path.join(self.folder, name)
        if not os.path.exists(path):
            fail(f"{path} is missing (the unicode-data package installs it)")
        return path

    def lines(self, name, keep_missing=False):
        with open(self.path(name), encoding="utf-8") as f:
            for line in f:
                if keep_missing and line.startswith("# @missing:"):
                    yield ["@missing"] + [p.strip() for p in line[len("# @missing:"):].split(";")]
                    continue
                line = line.split("#", 1)[0].strip()
                if line:
                    yield [p.strip() for p in line.split(";")]

    def short(self, prop, value):
        return self.aliases[prop].get(value, value)

    def ranged(self, name, prop=None, default=None, field=1):
        """A value per code point from a file of ranges with @missing lines."""
        values = [default] * MAX
        for fields in self.lines(name, keep_missing=True):
            missing = fields[0] == "@missing"
            if missing:
                fields = fields[1:]
            first, _, last = fields[0].partition("..")
            value = fields[field] if field < len(fields) else None
            if prop is not None and value is not None:
                value = self.short(prop, value)
            lo, hi = int(first, 16), int(last or first, 16)
            values[lo:hi + 1] = [value] * (hi - lo + 1)
        return values

    def binary(self, name, prop):
        values = [False] * MAX
        for fields in self.lines(name):
            if fields[1] != prop:
                continue
            first, _, last = fields[0].partition("..")
            for c in range(int(first, 16), int(last or first, 16) + 1):
                values[c] = True
        return values

    def version(self):
        with open(self.path("DerivedAge.txt"), encoding="utf-8") as f:
            match = re.match(r"# DerivedAge-([0-9.]+)\.txt", f.readline())
        if not match:
            fail("DerivedAge.txt names no version")
        return match.group(1)


def unicode_data(db):
    """Fields of UnicodeData.txt per code point, ranges expanded."""
    records = {}
    first = None
    for fields in db.lines("UnicodeData.txt"):
        c = int(fields[0], 16)
        if fields[1].endswith(", First>"):
            first = c
            continue
        if fields[1].endswith(", Last>"):
            for k in range(first, c + 1):
                records[k] = fields
            continue
        records[c] = fields
    return records


# --- range tables ---

# The block size of the range tables' BMP index (kRangeBlockShift in
# UnicodeData.h).
BMP_BLOCK_SIZE = 64
BMP_BLOCKS = 0x10000 // BMP_BLOCK_SIZE


def range_entries(values):
    """[(start, value)] for the runs of a per-code-point value list, starting at 0."""
    entries = [(0, values[0])]
    for c in range(1, MAX):
        if values[c] != entries[-1][1]:
            entries.append((c, values[c]))
    return entries


class Output:
    def __init__(self):
        self.parts = []

    def array(self, ctype, name, items, per_line=8, fmt="0x{:08X}"):
        self.parts.append(f"const {ctype} {name}[{len(items)}] = {{")
        for i in range(0, len(items), per_line):
            self.parts.append("    " + ", ".join(fmt.format(v) for v in items[i:i + per_line]) + ",")
        self.parts.append("};")

    def range_table(self, name, values, shift):
        """A range table of values placed at bit shift of each entry."""
        entries = range_entries(values)
        # A sentinel past the last code point: larger values (the decoder's
        # end and malformed markers) read the value of unassigned code points.
        words = [start | (value << shift) for start, value in entries]
        for start, value in entries:
            if value << shift >= 1 << 32 or (value << shift) & 0x1FFFFF:
                fail(f"{name}: the value {value} does not fit above the code point")
        words.append(MAX | (values[MAX - 1] << shift))
        first = next(i for i, (start, _) in enumerate(entries + [(MAX, 0)]) if start >= 128)
        second = next(i for i, (start, _) in enumerate(entries + [(MAX, 0)]) if start >= 256)
        self.array("uint32_t", name + "Entries", words)
        # The entry of each code point below 256, read without a search.
        latin1 = []
        k = 0
        for c in range(256):
            while k + 1 < len(entries) and entries[k + 1][0] <= c:
                k += 1
            latin1.append(words[k])
        self.array("uint32_t", name + "Latin1", latin1)
        # The entry covering the first code point of each block of the BMP,
        # and of U+10000 after them, so a lookup searches one block's entries.
        blocks = []
        k = 0
        for b in range(BMP_BLOCKS + 1):
            while k + 1 < len(entries) and entries[k + 1][0] <= b * BMP_BLOCK_SIZE:
                k += 1
            blocks.append(k)
        if len(words) > 0xFFFF:
            fail(f"{name}: {len(words)} entries do not fit a block index")
        self.array("uint16_t", name + "Blocks", blocks, per_line=12, fmt="{}")
        self.parts.append(f"const RangeTable {name}{{{name}Entries, {first}, {second}, {len(words)}, "
                          f"{name}Latin1, {name}Blocks}};")
        self.parts.append("")


# --- properties ---

def general_categories(db):
    number = numbered(GENERAL_CATEGORIES, {}, "general category")
    values = number(db.ranged("extracted/DerivedGeneralCategory.txt", "gc", "Cn"))
    # Runs of alternating upper and lower case letters become one entry: 1
    # when odd code points are lower case, 2 when they are upper case.
    out = list(values)
    c = 0
    while c < MAX - 1:
        pair = values[c:c + 2]
        if pair not in ([LU, LL], [LL, LU]):
            c += 1
            continue
        end = c
        while end + 1 < MAX and values[end + 1] in (LU, LL) and values[end + 1] != values[end]:
            end += 1
        if end - c + 1 >= 3:
            odd_lower = (values[c] == LL) == (c % 2 == 1)
            for k in range(c, end + 1):
                out[k] = 1 if odd_lower else 2
        c = end + 1
    return out


def scripts(db, assigned):
    names = db.ranged("Scripts.txt", "sc", "Zzzz")

    def code(name):
        return SCRIPT_CODES.get(name, SCRIPT_NONE)
    values = [code(n) for n in names]
    # Unassigned code points take their block's main script.
    for fields in db.lines("Blocks.txt"):
        first, last = (int(x, 16) for x in fields[0].split(".."))
        counts = collections.Counter(values[c] for c in range(first, last + 1)
                                     if assigned[c] and values[c] != SCRIPT_NONE)
        main = counts.most_common(1)[0][0] if counts else SCRIPT_NONE
        for c in range(first, last + 1):
            if not assigned[c]:
                values[c] = main
    return names, values


def combining_classes(db):
    return [int(v) if v.isdigit() else 0 for v in db.ranged("extracted/DerivedCombiningClass.txt", None, "0")]


def grapheme_classes(db, script_names, ccc):
    number = numbered(GRAPHEME_CLASSES, GRAPHEME_FALLBACKS, "grapheme-break")
    values = number(db.ranged("auxiliary/GraphemeBreakProperty.txt", None, "Other"))
    for c in GRAPHEME_PREPEND:
        values[c] = 10
    isc = db.ranged("IndicSyllabicCategory.txt", None, "Other")
    for c in range(MAX):
        if ccc[c] == 9 and script_names[c] in INDIC_SCRIPTS:
            values[c] = GRAPHEME_INDIC_VIRAMA
        elif (isc[c] in ("Consonant", "Consonant_Dead") and script_names[c] in JOINER_SCRIPTS
              and values[c] == 0):
            values[c] = GRAPHEME_BOUND_CONSONANT
    for c in GRAPHEME_JOINER_CODE_POINTS:
        values[c] = GRAPHEME_JOINER
    return values


def line_break_classes(db):
    number = numbered(LINE_BREAK_CLASSES, LINE_BREAK_FALLBACKS, "line-break")
    values = number(db.ranged("LineBreak.txt", None, "XX"))
    h2 = LINE_BREAK_CLASSES.index("H2")
    for c in range(0xAC00, 0xD7A4):
        if values[c] not in (h2, h2 + 1):
            fail(f"U+{c:04X} is no Hangul syllable class")
        values[c] = h2  # the lookup tells LV from LVT
    return values


def word_break_classes(db):
    number = numbered(WORD_BREAK_CLASSES, WORD_BREAK_FALLBACKS, "word-break")
    return number(db.ranged("auxiliary/WordBreakProperty.txt", None, "Other"))


def bidi_classes(db):
    number = numbered(BIDI_CLASSES, BIDI_FALLBACKS, "bidi")
    return number(db.ranged("extracted/DerivedBidiClass.txt", "bc", "L"))


def east_asian_wide(db):
    return [1 if v in ("W", "F") else 0 for v in db.ranged("EastAsianWidth.txt", "ea", "N")]


def joining_types(db):
    number = numbered(JOINING_TYPES, {}, "joining type")
    return number(db.ranged("extracted/DerivedJoiningType.txt", "jt", "U"))


def ignorables(db):
    default = db.binary("DerivedCoreProperties.txt", "Default_Ignorable_Code_Point")
    selectors = db.binary("PropList.txt", "Variation_Selector")
    return [3 if selectors[c] else 1 if default[c] else 0 for c in range(MAX)]


def mirrors(db):
    mirror = {}
    for fields in db.lines("BidiMirroring.txt"):
        mirror[int(fields[0], 16)] = int(fields[1], 16)
    adjacent, others = [], []
    for c, m in sorted(mirror.items()):
        if c > 0xFFFF or m > 0xFFFF:
            fail(f"the mirror pair U+{c:04X} U+{m:04X} does not fit 16 bits")
        if m == c + 1 and mirror.get(m) == c:
            adjacent.append(c)
        elif not (m == c - 1 and mirror.get(m) == c):
            others.append((m << 16) | c)
    return adjacent, sorted(others, key=lambda w: w & 0xFFFF), mirror


# --- case mapping ---

def case_tables(db, records):
    def simple(fields, index, c):
        return int(fields[index], 16) if fields[index] else c
    upper, lower, title = {}, {}, {}
    for c, fields in records.items():
        upper[c], lower[c], title[c] = simple(fields, 12, c), simple(fields, 13, c), simple(fields, 14, c)
        if not fields[14]:
            title[c] = upper[c]
    full = {}     # c -> (lower, title, upper) unconditional
    turkic = {}   # c -> (lower, title, upper) for tr and az
    for fields in db.lines("SpecialCasing.txt"):
        c = int(fields[0], 16)
        mapped = tuple(tuple(int(x, 16) for x in fields[k].split()) for k in (1, 2, 3))
        condition = fields[4] if len(fields) > 4 else ""
        if not condition:
            full[c] = mapped
        elif condition.split()[0] == "tr":
            # Not_Before_Dot needs context the callers do not have; the
            # character alone takes the Turkic mapping.
            if c != 0x0307:
                turkic[c] = mapped

    kinds = [0] * MAX
    deltas = []
    specials = []
    expansions = []

    def delta_index(d):
        if d not in deltas:
            deltas.append(d)
        return deltas.index(d)

    def run(mapping, c):
        """The code points of a mapping, empty for the character itself."""
        mapping = tuple(mapping)
        return () if mapping == (c,) else mapping

    def special_word(mapping, mask):
        up, ti, lo = mapping
        for part in (up, ti, lo):
            if len(part) > 3:
                fail("a case mapping longer than three code points")
            if any(x > 0xFFFF for x in part):
                fail("a special case mapping outside the first plane")
        start = len(expansions)
        if start > 0xFFFF:
            fail("the case expansion list outgrew 16 bits")
        expansions.extend(up + ti + lo)
        return (mask << 28) | (len(up) << 26) | (len(ti) << 24) | (len(lo) << 22) | start

    def add_special(chain):
        """A chain of (condition, mapping), the first with no condition: each
        entry's mask holds the conditions of the entries after it, so the
        lookup steps along while the caller's bits meet the mask."""
        index = len(specials)
        for k, (_, mapping) in enumerate(chain):
            mask = 0
            for condition, _ in chain[k + 1:]:
                mask |= condition
            specials.append(special_word(mapping, mask))
        return index

    triples = set()
    for c in range(MAX - 2):
        if c in upper and c + 1 in upper and c + 2 in upper and lower[c] == c + 2 and title[c] == c + 1 \
                and upper[c + 1] == c and lower[c + 1] == c + 2 and upper[c + 2] == c and lower[c + 2] == c + 2:
            triples.update({c, c + 1, c + 2})
            for k in range(3):
                kinds[c + k] = (3 << 8) | k

    for c in sorted(upper):
        if c in triples:
            continue
        u, lo, ti = upper[c], lower[c], title[c]
        simple_mapping = (run((u,), c), run((ti,), c), run((lo,), c))
        if c in turkic or c in full:
            # The plain entry is always the simple mapping (U+0130 lowers to
            # U+0069 alone); the full mapping follows it, the Turkic one last,
            # so the Turkic condition wins over the full one.
            chain = [(0, simple_mapping)]
            if c in full:
                f = full[c]
                chain.append((CASE_FULL, (run(f[2], c), run(f[1], c), run(f[0], c))))
            if c in turkic:
                t = turkic[c]
                chain.append((CASE_TURKIC, (run(t[2], c), run(t[1], c), run(t[0], c))))
            kinds[c] = (6 << 8) | add_special(chain)
        elif u != c and lo != c:
            kinds[c] = (6 << 8) | add_special([(0, simple_mapping)])
        elif u != c:
            kinds[c] = (4 << 8) | delta_index(c - u)
        elif lo != c:
            kinds[c] = (5 << 8) | delta_index(lo - c)
    # Adjacent pairs (upper c, lower c + 1) become kind 1 (c even) or 2 (c odd).
    one = deltas.index(1) if 1 in deltas else -1
    c = 0
    while c < MAX - 1:
        if kinds[c] == (5 << 8) | one and kinds[c + 1] == (4 << 8) | one:
            kinds[c] = kinds[c + 1] = (1 << 8) if c % 2 == 0 else (2 << 8)
            c += 2
        else:
            c += 1
    if len(deltas) > 256 or len(specials) > 256:
        fail(f"{len(deltas)} case deltas and {len(specials)} special entries do not fit 8-bit indexes")
    return kinds, deltas, specials, expansions


# --- composition ---

def compositions(db, records):
    excluded = db.binary("DerivedNormalizationProps.txt", "Full_Composition_Exclusion")
    canonical = {}
    for c, fields in records.items():
        d = fields[5]
        if d and not d.startswith("<"):
            canonical[c] = [int(x, 16) for x in d.split()]

    def full(c):
        if c not in canonical:
            return [c]
        return [x for part in canonical[c] for x in full(part)]
    sequences = {}
    for c, d in canonical.items():
        if len(d) != 2 or excluded[c] or 0xAC00 <= c <= 0xD7A3:
            continue
        for seq in (tuple(d), tuple(full(c))):
            if sequences.get(seq, c) != c:
                fail(f"two composites for one sequence at U+{c:04X}")
            sequences[seq] = c
    return sequences


def composition_trie(sequences):
    """Nodes: a header (child count << 21 | result), then per child its code
    point and a link (bit 31: an offset of a child node, else the result)."""
    root = {}
    for seq, result in sequences.items():
        node = root
        for c in seq[:-1]:
            node = node.setdefault(c, [None, {}])[1]
        leaf = node.setdefault(seq[-1], [None, {}])
        leaf[0] = result
    words = []

    def emit(children, result):
        at = len(words)
        words.append((len(children) << 21) | (result or 0))
        slots = []
        for c in sorted(children):
            words.extend([c, 0])
            slots.append((len(words) - 1, children[c]))
        for slot, (child_result, grandchildren) in slots:
            if grandchildren:
                words[slot] = 0x80000000 | emit(grandchildren, child_result)
            else:
                words[slot] = child_result
        return at
    emit(root, None)
    return words


def enum(name, prefix, values, comment):
    lines = [f"// {comment}", f"enum {name} : uint32_t {{"]
    for value, number in values:
        lines.append(f"  k{prefix}{value} = {number},")
    lines.append("};")
    lines.append("")
    return lines


def values_header():
    lines = [
        "// The value numbering of the Unicode properties of the text engine; generated",
        "// by text/engine/fonts/make_ucd_tables.py, which holds the one list of it.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        "namespace cts {",
        "",
    ]
    lines += enum("GeneralCategory", "Category", sorted(GENERAL_CATEGORIES.items(), key=lambda kv: kv[1]),
                  "8 x major (C 1, L 2, M 3, N 4, P 5, S 6, Z 7) + the second letter's place.")
    lines += enum("LineBreakClass", "LineBreak", [(n, i) for i, n in enumerate(LINE_BREAK_CLASSES)],
                  "Line-break classes; Hangul syllables are H2 or H3 by their place.")
    lines += enum("WordBreakClass", "Word", [(n, i) for i, n in enumerate(WORD_BREAK_CLASSES)],
                  "Word-break classes.")
    grapheme = [("Other", 0), ("CR", 1), ("LF", 2), ("Control", 3), ("Extend", 4), ("L", 5), ("V", 6), ("T", 7),
                ("LV", 8), ("LVT", 9), ("Prepend", 10), ("SpacingMark", 11), ("IndicVirama", GRAPHEME_INDIC_VIRAMA),
                ("Joiner", GRAPHEME_JOINER), ("BoundConsonant", GRAPHEME_BOUND_CONSONANT)]
    lines += enum("GraphemeBreakClass", "Grapheme", grapheme,
                  "Grapheme-break classes; 12 the Indic viramas, 13 the Khmer, Myanmar and Balinese joiners, "
                  "14 a consonant they bind.")
    lines += enum("BidiClass", "Bidi", [(n, i) for i, n in enumerate(BIDI_CLASSES)],
                  "Bidirectional classes, alphabetical.")
    lines += enum("ScriptCode", "Script", sorted(SCRIPT_CODES.items(), key=lambda kv: kv[1]) +
                  [("None", SCRIPT_NONE)], "Scripts by their ISO 15924 codes; None for Common, Inherited, unknown.")
    lines += enum("JoiningType", "Joining", sorted(JOINING_TYPES.items(), key=lambda kv: kv[1]),
                  "Arabic joining types.")
    lines += enum("CaseCondition", "Case", [("Turkic", CASE_TURKIC), ("FullMappings", CASE_FULL)],
                  "Condition bits of the case mappings.")
    lines += ["}  // namespace cts", ""]
    return "\n".join(lines)


def write_if_changed(path, text):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    # Written only when changed, so a rerun does not rebuild its users.
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    if len(sys.argv) != 4:
        fail("usage: make_ucd_tables.py UCD_DIR TABLES VALUES")
    db = Database(sys.argv[1])
    records = unicode_data(db)
    assigned = [False] * MAX
    for c in records:
        assigned[c] = True
    categories = general_categories(db)
    script_names, script_codes = scripts(db, assigned)
    ccc = combining_classes(db)
    graphemes = grapheme_classes(db, script_names, ccc)
    line_breaks = line_break_classes(db)
    words = word_break_classes(db)
    white = db.binary("PropList.txt", "White_Space")
    adjacent, other_mirrors, _ = mirrors(db)
    case_values, deltas, specials, expansions = case_tables(db, records)
    trie = composition_trie(compositions(db, records))

    out = Output()
    out.parts.append(f"// Generated by make_ucd_tables.py from the Unicode Character Database {db.version()}.")
    out.parts.append("// Do not edit; the generator holds the value numbering.")
    out.parts.append(f'constexpr const char kUnicodeVersion[] = "{db.version()}";')
    out.parts.append("")
    out.range_table("kGeneralCategoryTable", categories, 26)
    out.range_table("kLineBreakTable", [(lb << 4) | wb for lb, wb in zip(line_breaks, words)], 21)
    out.range_table("kGraphemeScriptTable", [(g << 7) | s for g, s in zip(graphemes, script_codes)], 21)
    out.range_table("kBidiTable", bidi_classes(db), 21)
    out.range_table("kWideTable", east_asian_wide(db), 21)
    out.range_table("kJoiningTable", joining_types(db), 21)
    out.range_table("kWhiteSpaceTable", [1 if w else 0 for w in white], 21)
    out.range_table("kIgnorableTable", ignorables(db), 21)
    out.range_table("kCaseTable", case_values, 21)
    out.array("int32_t", "kCaseDeltas", deltas, fmt="{}")
    out.array("uint32_t", "kCaseSpecials", specials)
    out.array("uint16_t", "kCaseExpansions", expansions, per_line=12, fmt="0x{:04X}")
    out.array("uint16_t", "kAdjacentMirrors", adjacent, per_line=12, fmt="0x{:04X}")
    out.array("uint32_t", "kOtherMirrors", other_mirrors)
    out.array("uint32_t", "kCompositionTrie", trie)
    write_if_changed(sys.argv[2], "\n".join(out.parts) + "\n")
    write_if_changed(sys.argv[3], values_header())


main()
