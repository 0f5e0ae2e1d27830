# The identifier reference: ICU through python3-icu (Debian's package, so run
# by /usr/bin/python3). For each identifier given, one line:
#   input|ICU name|language|script|region|variant|likely script|likely region
# the likely script of the whole identifier, the likely region of its
# language with its explicit script.
import sys

import icu

for text in sys.argv[1:]:
    locale = icu.Locale.createCanonical(text)
    full = icu.Locale(locale.getName())
    full.addLikelySubtags()
    base = icu.Locale(locale.getLanguage() + ("_" + locale.getScript() if locale.getScript() else ""))
    base.addLikelySubtags()
    likely_script = full.getScript()
    print("|".join([text, locale.getName(), locale.getLanguage(), locale.getScript(), locale.getCountry(),
                    locale.getVariant(), likely_script, base.getCountry() if likely_script else ""]))
