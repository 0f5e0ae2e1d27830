// Prints the order node's Intl.Collator gives each pair of a table under the
// collator's compare flags, one line a case:
//   LOCALE OPTIONS A B ORDER
// with OPTIONS the flag bits (1 ignoreCase, 8 ignoreDiacritics, 32
// numericComparison), A and B as UTF-16 units in hexadecimal (four digits a
// unit) and ORDER -1, 0 or 1. The flags map onto Intl's sensitivities:
// ignoreCase alone is "accent", ignoreDiacritics alone "case", both "base",
// neither "variant".
const locales = ["en-US", "it-IT", "tr-TR", "fr-FR", "de-DE", "sv-SE"];
const pairs = [
  ["_vy", "_Vy"], ["\u011Ef", "\u011Ff"], ["a", "A"], ["a", "\u00E1"], ["a", "\u00C1"],
  ["resume", "R\u00E9sum\u00E9"], ["cote", "c\u00F4te"], ["c\u00F4t\u00E9", "cot\u00E9"],
  ["a10", "a2"], ["File10", "file9"], ["stra\u00DFe", "Strasse"], ["\u0130", "i"],
  ["\u0131", "I"], ["\u00E5", "A"], ["\u00F6", "o"], ["b", "a"], ["abc", "ABD"],
];
const flagSets = [0, 1, 8, 9, 32, 33, 40];
const hex = (s) => [...Array(s.length).keys()].map((i) => s.charCodeAt(i).toString(16).padStart(4, "0")).join("");
const sensitivity = (flags) => ["variant", "accent", "case", "base"][(flags & 1) | ((flags & 8) >> 2)];
for (const locale of locales) {
  for (const flags of flagSets) {
    const collator = new Intl.Collator(locale, {sensitivity: sensitivity(flags), numeric: (flags & 32) !== 0});
    for (const [a, b] of pairs) console.log(locale, flags, hex(a), hex(b), Math.sign(collator.compare(a, b)));
  }
}
