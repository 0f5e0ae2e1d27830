"""The Unicode properties of ICU (through python3-icu), the reference of the
character tables' bulk test. Prints one line per run of code points of one
general category over the whole code space ("G first last Cat"), then one
line per code point assigned in Unicode 5.0:

  cp bidi script wide joining mirror space selector ignorable line word grapheme
     upper lower fullUpper fullLower turkicUpper turkicLower

with names as ICU's short names (word and grapheme: long names), flags as 0
or 1, the simple mappings as one code point and the full ones as comma-
separated code points, all in hex."""
import icu

C = icu.Char
P = icu.UProperty
SHORT = icu.UPropertyNameChoice.SHORT_PROPERTY_NAME
LONG = icu.UPropertyNameChoice.LONG_PROPERTY_NAME
ROOT = icu.Locale("")
TURKISH = icu.Locale("tr")


def name(prop, value, choice=SHORT):
    return C.getPropertyValueName(prop, value, choice) or "-"


def points(text):
    return ",".join("%x" % ord(ch) for ch in text)


def main():
    out = []
    start, current = 0, None
    for c in range(0x110000):
        category = name(P.GENERAL_CATEGORY, C.charType(c))
        if category != current:
            if current is not None:
                out.append("G %x %x %s" % (start, c - 1, current))
            start, current = c, category
    out.append("G %x %x %s" % (start, 0x10FFFF, current))
    for c in range(0x110000):
        age = tuple(int(part) for part in str(C.charAge(c)).split(".")[:2])
        if age[0] == 0 or age > (5, 0):
            continue
        script = icu.Script.getScript(c).getShortName() if C.charType(c) != 0 else "-"
        width = C.getIntPropertyValue(c, P.EAST_ASIAN_WIDTH)
        full = ["%x" % c] * 4
        if C.hasBinaryProperty(c, P.CHANGES_WHEN_CASEMAPPED):
            s = icu.UnicodeString(chr(c))
            full = [points(str(icu.UnicodeString(s).toUpper(ROOT))), points(str(icu.UnicodeString(s).toLower(ROOT))),
                    points(str(icu.UnicodeString(s).toUpper(TURKISH))),
                    points(str(icu.UnicodeString(s).toLower(TURKISH)))]
        out.append(" ".join([
            "%x" % c, name(P.BIDI_CLASS, C.charDirection(c)), script,
            "1" if name(P.EAST_ASIAN_WIDTH, width) in ("W", "F") else "0",
            name(P.JOINING_TYPE, C.getIntPropertyValue(c, P.JOINING_TYPE)), "%x" % C.charMirror(c),
            "1" if C.hasBinaryProperty(c, P.WHITE_SPACE) else "0",
            "1" if C.hasBinaryProperty(c, P.VARIATION_SELECTOR) else "0",
            "1" if C.hasBinaryProperty(c, P.DEFAULT_IGNORABLE_CODE_POINT) else "0",
            name(P.LINE_BREAK, C.getIntPropertyValue(c, P.LINE_BREAK)),
            name(P.WORD_BREAK, C.getIntPropertyValue(c, P.WORD_BREAK), LONG),
            name(P.GRAPHEME_CLUSTER_BREAK, C.getIntPropertyValue(c, P.GRAPHEME_CLUSTER_BREAK), LONG),
            "%x" % C.toupper(c), "%x" % C.tolower(c)] + full))
    print("\n".join(out))


main()
