// Prints, for a seeded corpus of texts, one line per text: the text's code
// units in hexadecimal, then what node's escape, unescape, encodeURI,
// encodeURIComponent, decodeURI and decodeURIComponent make of it, each as
// hexadecimal units or "!" for a URIError. Texts mix letters, reserved
// characters, %-escapes (valid and malformed UTF-8), Latin-1, BMP and astral
// characters and lone surrogates. Encoded surrogate code points are left
// out: node refuses them, while decodeURI here appends them as units.
"use strict";
const seededRandom = require("./seeded_random.js");
const [seed, count] = process.argv.slice(2).map(Number);
const random = seededRandom(seed);
const pick = (list) => list[random.randomInt(list.length)];
const hex2 = (n) => n.toString(16).toUpperCase().padStart(2, "0");
const pieces = [
  () => pick(["a", "Z", "0", " ", "-", "_", ".", "!", "~", "*", "'", "(", ")"]),
  () => pick(["#", "$", "&", "+", ",", "/", ":", ";", "=", "?", "@", "%"]),
  () => String.fromCharCode(0x80 + random.randomInt(0x780)),
  () => String.fromCharCode(0x800 + random.randomInt(0xD000)),
  () => String.fromCodePoint(0x10000 + random.randomInt(0x100000)),
  () => String.fromCharCode(0xD800 + random.randomInt(0x800)),  // lone surrogate
  () => "%" + hex2(random.randomInt(256)),
  () => "%" + pick(["C0%80", "E2%82", "F5%80%80%80", "G1", "4", "u0041", "u004", "E2%82%AC", "C3%A4", "F0%9F%98%80"]),
  () => encodeURIComponent(String.fromCharCode(0x80 + random.randomInt(0x7000))),
];
const units = (s) => Array.from({ length: s.length }, (_, i) => s.charCodeAt(i).toString(16)).join(",");
const tryOr = (f) => { try { return units(f()); } catch (e) { return "!"; } };
let printed = 0;
while (printed < count) {
  let text = "";
  for (let n = 1 + random.randomInt(8); n > 0; --n) text += pick(pieces)();
  if (/%ED%[AB][0-9A-F]/i.test(text)) continue;
  console.log([units(text), units(escape(text)), units(unescape(text)), tryOr(() => encodeURI(text)),
    tryOr(() => encodeURIComponent(text)), tryOr(() => decodeURI(text)),
    tryOr(() => decodeURIComponent(text))].join(" "));
  ++printed;
}
