# The collation reference: ICU's collator of a locale through python3-icu
# (Debian's package, so run by /usr/bin/python3). Arguments: a locale, then
# words as UTF-16 units in hexadecimal; prints the words sorted, one a line.
import sys

import icu

collator = icu.Collator.createInstance(icu.Locale(sys.argv[1]))
words = [bytes.fromhex(word).decode("utf-16-be") for word in sys.argv[2:]]
for word in sorted(words, key=collator.getSortKey):
    print(word.encode("utf-16-be").hex())
