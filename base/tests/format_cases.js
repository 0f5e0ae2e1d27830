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

const sign = (x) => (x < 0 ? "-" : "");
const lines = [];
function emit(kind, x, arg, expected, nodeText) {
  lines.push(`${kind} ${hex(x)} ${arg} ${expected}` + (nodeText !== expected ? ` ${nodeText}` : ""));
}

for (let i = 0; i < count; ++i) {
  const x = randomDouble();
  const exact = exactDigits(x);
  const p = randomInt(21);

  const s = String(x);
  let shortest = s;
  if (Math.abs(x) >= 1e21) {
    const [mantissa, power] = s.replace("-", "").split("e");
    const digits = mantissa.replace(".", "");
    shortest = sign(x) + digits[0] + (digits.length > 1 ? "." + digits.slice(1, 15) : "") + "e" + power;
  }
  emit("shortest", x, 15, shortest, s);

  const fixed = Math.abs(x) < 1e21
    ? x.toFixed(p)
    : sign(x) + BigInt(Math.abs(x)).toString() + (p ? "." + "0".repeat(p) : "");
  emit("fixed", x, p, fixed, x.toFixed(p));

  const q = p + 1;  // toPrecision takes 1 to 21
  const e = x === 0 ? -1 : exact.exponent;
  if (e >= q || q - 1 - e <= 100) {
    const precision = e < q ? x.toFixed(q - 1 - e) : x.toExponential(q - 1);
    emit("precision", x, q, precision, x.toPrecision(q));
  }

  const digits = (exact.digits + "0".repeat(p + 1)).slice(0, p + 1);
  const power = x === 0 ? 0 : exact.exponent;
  const exponential = sign(x) + digits[0] + (p ? "." + digits.slice(1) : "") +
      (power !== 0 ? "e" + (power > 0 ? "+" : "") + power : "");
  emit("exponential", x, p, exponential, x.toExponential(p));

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
