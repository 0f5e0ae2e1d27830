// Reference table for parseInt and parseFloat, from node (fixed seed).
// Each line: KIND RADIX TEXT EXPECTED [NODE]. KIND is "int" (parseInt with
// RADIX, 0 when none is given) or "float" (parseFloat, RADIX 0); TEXT is the
// input's UTF-16 units, four hex digits each ("-" for the empty text);
// EXPECTED and NODE are the results' 64-bit patterns in hexadecimal (any
// NaN is printed as nan). EXPECTED is node's own result wherever the
// readers agree with it, and otherwise the documented form:
//   int, a radix that is no power of two, 2^53 or more: the digits
//          accumulated one by one in double arithmetic (v = v * radix + d);
//   float, "e-" ending the text right after the digits: no number;
//   float, "Infinity" followed by a character that is no white space: no
//          number;
//   float, white space between the sign and "Infinity": the infinity.
// NODE, when present, is what node itself answers. White space is drawn
// from the characters both readers skip (the readers also skip U+200B and
// not U+00A0, U+1680 or U+FEFF, where ECMAScript does the opposite).
"use strict";
const count = Number(process.argv[3] || 4000);
const { randomInt } = require("./seeded_random.js")(Number(process.argv[2] || 4117));
const view = new DataView(new ArrayBuffer(8));
function bits(x) {
  if (Number.isNaN(x)) return "nan";
  view.setFloat64(0, x);
  return view.getBigUint64(0).toString(16);
}
const pick = (list) => list[randomInt(list.length)];
const repeat = (n, f) => Array.from({ length: n }, f).join("");

const kWhite = [" ", "\t", "\n", "\v", "\f", "\r", "\u2000", "\u2005", "\u200a", "\u2028", "\u2029",
                "\u205f", "\u3000"];
const white = () => (randomInt(3) ? "" : repeat(1 + randomInt(3), () => pick(kWhite)));
const sign = () => pick(["", "", "-", "+"]);
const decimalDigits = (n) => repeat(n, () => String(randomInt(10)));
const kJunk = ["", "", "", "x", "px", ".", "..5", " 7", "e", "-", "+1", "\u00e9", "\u4e00", "0x1", "Infinity"];

function integerText(radix) {
  const r = radix === 0 ? 10 : radix;
  const digitSet = "0123456789abcdefghijklmnopqrstuvwxyz".slice(0, Math.max(2, Math.min(r, 36)));
  let digits = "";
  const length = pick([0, 1, 1, 2, 3, 5, 8, 12, 15, 16, 20, 40, 80]);
  for (let i = 0; i < length; ++i) {
    const d = digitSet[randomInt(digitSet.length)];
    digits += randomInt(4) ? d : d.toUpperCase();
  }
  if (randomInt(8) === 0) digits = "0".repeat(1 + randomInt(6)) + digits;  // leading zeros
  const prefix = (radix === 0 || radix === 16) && randomInt(3) === 0 ? pick(["0x", "0X"]) : randomInt(20) ? "" : "0x";
  return white() + sign() + prefix + digits + pick(kJunk) + white();
}

function floatText() {
  switch (randomInt(12)) {
    case 0: return white() + sign() + white() + "Infinity" + pick(["", " x", "x", "y1", "\t"]);
    case 1: return white() + pick([".", "e5", ".e1", "-", "+", "", "- 1", "x1", "infinity"]);
    case 2: return sign() + decimalDigits(1 + randomInt(3)) + pick(["e", "e+", "e-", "E-", "e-x", "e+-2"]);
    default: {
      const whole = decimalDigits(pick([0, 1, 1, 2, 5, 15, 16, 17, 25, 40]));
      const fraction = randomInt(2) ? "." + decimalDigits(pick([0, 1, 3, 10, 20, 30])) : "";
      const exponent = randomInt(3) ? "" : pick(["e", "E"]) + pick(["", "+", "-"]) + String(randomInt(420));
      const zeros = randomInt(8) === 0 ? "0".repeat(1 + randomInt(30)) : "";
      return white() + sign() + zeros + (whole || (fraction ? "" : "1")) + fraction + exponent +
             pick(kJunk) + white();
    }
  }
}

// The documented parseInt: node's digits, accumulated in double arithmetic.
function accumulated(text, radix) {
  const match = /^[\s]*([+-]?)(0[xX])?/.exec(text);
  let i = match[0].length;
  let r = radix;
  if (match[2] && r !== 0 && r !== 16) i -= match[2].length;
  if (r === 0) r = match[2] ? 16 : 10;
  let v = 0;
  for (; i < text.length; ++i) {
    const d = parseInt(text[i], 36);
    if (Number.isNaN(d) || d >= r) break;
    v = v * r + d;
  }
  return match[1] === "-" ? -v : v;
}

// The documented parseFloat departures, or null where node's answer holds.
function documentedFloat(text) {
  const trimmed = text.replace(/^[\s]+/, "");
  const infinity = /^([+-]?)[\s]*Infinity/.exec(trimmed);
  if (infinity) {
    const rest = trimmed.slice(infinity[0].length);
    if (rest !== "" && !/^\s/.test(rest)) return NaN;
    return infinity[1] === "-" ? -Infinity : Infinity;
  }
  if (/^[+-]?(\d+\.?\d*|\.\d+)[eE]-$/.test(trimmed)) return NaN;
  return null;
}

function units(text) {
  if (text === "") return "-";
  let out = "";
  for (let k = 0; k < text.length; ++k) out += text.charCodeAt(k).toString(16).padStart(4, "0");
  return out;
}

const lines = [];
function emit(kind, radix, text, expected, node) {
  lines.push(`${kind} ${radix} ${units(text)} ${bits(expected)}` + (bits(node) !== bits(expected) ? ` ${bits(node)}` : ""));
}
const kRadixes = [0, 0, 0, 2, 4, 8, 10, 10, 16, 16, 32, 36, 3, 7, 12, 20, 35, 1, 37, -5];
for (let i = 0; i < count; ++i) {
  const radix = pick(kRadixes);
  const text = integerText(radix);
  const node = radix === 0 ? parseInt(text) : parseInt(text, radix);
  let expected = node;
  const r = radix === 0 ? (/^\s*[+-]?0[xX]/.test(text) ? 16 : 10) : radix;
  if (Number.isFinite(node) && Math.abs(node) >= 2 ** 53 && ![2, 4, 8, 16, 32].includes(r)) {
    expected = accumulated(text, radix);
  }
  emit("int", radix, text, expected, node);

  const f = floatText();
  const floatNode = parseFloat(f);
  const documented = documentedFloat(f);
  emit("float", 0, f, documented === null ? floatNode : documented, floatNode);
}
process.stdout.write(lines.join("\n") + "\n");
