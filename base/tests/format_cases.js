// Reference table for the number formatting test, from node (fixed seed).
// Each line: KIND BITS ARG EXPECTED [NODE]; BITS is the double's 64-bit
// pattern in hexadecimal. EXPECTED is node's own result where the formatter
// agrees with it, and otherwise the documented form built from node's exact
// arithmetic (BigInt digits, toFixed and toExponential rounding):
//   shortest: String(x); from 1e21 up at most 15 digits, cut, not rounded.
//   fixed:    x.toFixed(p); from 1e21 up all integer digits, no exponent.
//   precision: the fraction layout whenever the first digit's exponent E is
//             below p (also for tiny values), "0." and p zeros for zero,
//             otherwise x.toExponential(p - 1).
//   exponential: the first p + 1 digits of the exact value, cut, not
//             rounded, and no exponent part for exponent 0.
// NODE, when present, is what node itself prints for that case.
// Cases whose digits are not node's by the formatter's own rules are left
// out (the formatter's test has them in a hand-checked table):
//   shortest: subnormals (their rounding interval is taken as narrow as a
//             normal double's) and ties where node's even candidate is the
//             lower one (the formatter takes the upper);
//   the other modes: doubles whose digits end early, because another
//             decimal of no more digits than the text asks for (the
//             rounding digit included) lies within 10^-p of the double's
//             half-gaps (the formatter's digits stop there).
"use strict";
const count = Number(process.argv[3] || 6000);
const { nextWord, randomInt } = require("./seeded_random.js")(Number(process.argv[2] || 4118));
const view = new DataView(new ArrayBuffer(8));
function bitsOf(x) { view.setFloat64(0, x); return view.getBigUint64(0); }
function doubleOf(bits) { view.setBigUint64(0, bits); return view.getFloat64(0); }
const hex = (x) => bitsOf(x).toString(16);

function randomDouble() {
  const kind = randomInt(10);
  const sign = randomInt(2) ? -1 : 1;
  switch (kind) {
    case 0: for (;;) {  // any finite pattern
      const x = doubleOf((BigInt(nextWord()) << 32n) | BigInt(nextWord()));
      if (Number.isFinite(x)) return x;
    }
    case 1: return sign * randomInt(1000000) / 10 ** randomInt(9);      // short decimals
    case 2: return sign * (randomInt(100000) + 0.5) / 2 ** randomInt(12);  // exact halves
    case 3: return sign * (10 ** randomInt(12) - randomInt(3) * 10 ** -randomInt(6));  // 9.99...
    case 4: return sign * 2 ** (53 + randomInt(20)) * (1 + randomInt(1000) / 1000);  // 2^53 to 1e21
    case 5: return sign * 10 ** (21 + randomInt(280)) * (1 + randomInt(1000) / 1000);
    case 6: return sign * 10 ** -(7 + randomInt(300)) * (1 + randomInt(1000) / 1000);
    case 7: return sign * doubleOf(BigInt(nextWord()) | (BigInt(nextWord() & 0xfffff) << 32n));  // subnormal
    case 8: return randomInt(2) ? 0 : -0;
    default: return sign * nextWord() / 2 ** randomInt(40);
  }
}

// The exact decimal digits of |x| and the exponent of the first one.
function exactDigits(x) {
  const bits = bitsOf(Math.abs(x));
  const biased = Number(bits >> 52n);
  let mantissa = bits & ((1n << 52n) - 1n);
  let e = -1074;
  if (biased !== 0) { mantissa |= 1n << 52n; e = biased - 1075; }
  if (mantissa === 0n) return { digits: "0", exponent: 0 };
  if (e >= 0) {
    const s = (mantissa << BigInt(e)).toString();
    return { digits: s, exponent: s.length - 1 };
  }
  const s = (mantissa * 5n ** BigInt(-e)).toString();
  return { digits: s, exponent: s.length - 1 + e };
}

// |x| = f * 2^e with f of 53 bits (subnormals normalised too), or null for 0.
function splitMantissa(x) {
  const bits = bitsOf(Math.abs(x));
  let f = bits & ((1n << 52n) - 1n);
  let e = Number(bits >> 52n);
  if (e !== 0) f |= 1n << 52n;
  else if (f === 0n) return null;
  else e = 1;
  for (; f < 1n << 52n; --e) f <<= 1n;
  return { f, e: e - 1075 };
}

// Whether the formatter's first n digits of |x| (from the digit of 10^E
// down) can differ from the exact ones: a multiple of 10^(E + 1 - n) other
// than the exact digits' own one lies in the interval of half-gaps scaled
// by 10^-p around x (the lower half-gap is half as wide at the lowest
// mantissa of a binade).
function digitsEndEarly(x, p, n, E) {
  const split = splitMantissa(x);
  if (split === null) return false;
  const { f, e } = split;
  // Everything in units of 1 / (4 * 2^-e * 10^p * 10^-t), t = E + 1 - n.
  const t = E + 1 - n;
  let scale = 4n * 10n ** BigInt(p);
  let twoE = 1n;
  if (e >= 0) twoE = 2n ** BigInt(e);
  else scale *= 2n ** BigInt(-e);
  let grid = scale;
  let factor = 1n;
  if (t >= 0) grid *= 10n ** BigInt(t);
  else factor = 10n ** BigInt(-t);
  const value = 4n * f * twoE * 10n ** BigInt(p) * factor;
  const high = value + 2n * twoE * factor;
  const low = value - (f === 1n << 52n ? 1n : 2n) * twoE * factor;
  const own = (value / grid) * grid;
  return own + grid <= high || own - grid >= low;
}

// Whether node's shortest digits are the lower of two equally near shortest
// candidates that both read back as x.
function shortestTakesLowerOfTie(x, text) {
  const [mantissa, power = "0"] = text.replace("-", "").split("e");
  const [whole, fraction = ""] = mantissa.split(".");
  let digits = BigInt(whole + fraction);
  let t = Number(power) - fraction.length;  // x = digits * 10^t if exact
  for (; digits !== 0n && digits % 10n === 0n; digits /= 10n) ++t;  // trailing zeros are no digits
  const { f, e } = splitMantissa(x);
  // 2 * |x| / 10^t = 2 * f * 2^e / 10^t as a fraction.
  let num = 2n * f;
  let den = 1n;
  if (e >= 0) num *= 2n ** BigInt(e);
  else den *= 2n ** BigInt(-e);
  if (t >= 0) den *= 10n ** BigInt(t);
  else num *= 10n ** BigInt(-t);
  if (num % den !== 0n || (num / den) % 2n === 0n || (num / den) / 2n !== digits) return false;
  return Number(`${digits + 1n}e${t}`) === Math.abs(x);
}

const sign = (x) => (x < 0 ? "-" : "");
const lines = [];
function emit(kind, x, arg, expected, nodeText) {
  lines.push(`${kind} ${hex(x)} ${arg} ${expected}` + (nodeText !== expected ? ` ${nodeText}` : ""));
}

for (let i = 0; i < count; ++i) {
  const x = randomDouble();
  const exact = exactDigits(x);
  const p = randomInt(21);
  const subnormal = x !== 0 && Math.abs(x) < 2 ** -1022;

  const s = String(x);
  let shortest = s;
  if (Math.abs(x) >= 1e21) {
    const [mantissa, power] = s.replace("-", "").split("e");
    const digits = mantissa.replace(".", "");
    shortest = sign(x) + digits[0] + (digits.length > 1 ? "." + digits.slice(1, 15) : "") + "e" + power;
  }
  if (!subnormal && (x === 0 || !shortestTakesLowerOfTie(x, s))) emit("shortest", x, 15, shortest, s);

  const fixed = Math.abs(x) < 1e21
    ? x.toFixed(p)
    : sign(x) + BigInt(Math.abs(x)).toString() + (p ? "." + "0".repeat(p) : "");
  if (!digitsEndEarly(x, p, exact.exponent + p + 2, exact.exponent)) emit("fixed", x, p, fixed, x.toFixed(p));

  const q = p + 1;  // toPrecision takes 1 to 21
  const e = x === 0 ? -1 : exact.exponent;
  if ((e >= q || q - 1 - e <= 100) && !digitsEndEarly(x, q, q + 1, e)) {
    const precision = e < q ? x.toFixed(q - 1 - e) : x.toExponential(q - 1);
    emit("precision", x, q, precision, x.toPrecision(q));
  }

  const digits = (exact.digits + "0".repeat(p + 1)).slice(0, p + 1);
  const power = x === 0 ? 0 : exact.exponent;
  const exponential = sign(x) + digits[0] + (p ? "." + digits.slice(1) : "") +
      (power !== 0 ? "e" + (power > 0 ? "+" : "") + power : "");
  if (!digitsEndEarly(x, p, p + 1, exact.exponent)) emit("exponential", x, p, exponential, x.toExponential(p));

  const radix = 2 + randomInt(35);
  const whole = BigInt(Math.trunc(Math.abs(x)));
  const radixText = (x <= -1 ? "-" : "") + whole.toString(radix);
  emit("radix", x, radix, radixText, radixText);
}
for (let i = 0; i < 500; ++i) {
  const v = nextWord() | 0;
  const radix = 2 + randomInt(35);
  lines.push(`int ${v} ${radix} ${v.toString(radix)} ${(v >>> 0).toString(radix)}`);
}
process.stdout.write(lines.join("\n") + "\n");
