// Prints, for each locale name of a table, whether its likely script is
// written right to left, one line a name:
//   NAME SCRIPT rtl|ltr
// The likely script is node's Intl.Locale maximized (an explicit script
// stays); its direction comes from the Unicode character database: a script
// is right to left when most of its letters have the bidirectional class R
// or AL. (Intl's own textInfo answers from the locales' layout data, not
// from the script, so "dv" or "ckb-Hebr" would read as left to right.)
const fs = require("fs");
const ucd = process.argv[2] || "/usr/share/unicode";
const names = [
  "dv", "dv-MV", "ckb-Hebr", "zh_Thaa", "ckb", "ckb-Latn", "ar", "ar-Latn", "he", "iw", "yi", "fa", "ps",
  "ur", "ur-PK", "sd", "ug", "ks", "pa", "pa-PK", "pa-Arab", "az-Arab", "en-Arab", "uz-AF", "syr", "ff-Adlm",
  "nqo", "mn-Mong", "en", "en-US", "zh", "zh-TW", "ja", "ru", "hi", "ku", "tr", "sr-Latn",
];
const longName = new Map();
for (const line of fs.readFileSync(`${ucd}/PropertyValueAliases.txt`, "utf8").split("\n")) {
  const f = line.split("#")[0].split(";").map((s) => s.trim());
  if (f[0] === "sc" && f.length >= 3) longName.set(f[1], f[2]);
}
const bidi = new Map();
for (const line of fs.readFileSync(`${ucd}/UnicodeData.txt`, "utf8").split("\n")) {
  const f = line.split(";");
  if (f.length > 4 && f[2].startsWith("L")) bidi.set(parseInt(f[0], 16), f[4]);
}
const letters = new Map();  // script's long name -> [right-to-left letters, all letters]
for (const line of fs.readFileSync(`${ucd}/Scripts.txt`, "utf8").split("\n")) {
  const m = line.match(/^([0-9A-F]+)(?:\.\.([0-9A-F]+))?\s*;\s*(\w+)/);
  if (!m) continue;
  const count = letters.get(m[3]) || [0, 0];
  for (let c = parseInt(m[1], 16), end = parseInt(m[2] || m[1], 16); c <= end; ++c) {
    const cls = bidi.get(c);
    if (cls === undefined) continue;
    count[1] += 1;
    if (cls === "R" || cls === "AL") count[0] += 1;
  }
  letters.set(m[3], count);
}
for (const name of names) {
  const script = new Intl.Locale(name.replace(/_/g, "-")).maximize().script;
  const count = letters.get(longName.get(script)) || [0, 0];
  console.log(name, script, 2 * count[0] > count[1] ? "rtl" : "ltr");
}
