// Reference table for the Array transition test, from node (fixed seed):
// sequences of element stores, deletes, length changes, push, pop, unshift
// and reads on one array, with what each step returns and the array's final
// length and own properties. Only behaviour that ECMAScript shares with the
// runtime is generated: unshift only on arrays without holes (the runtime
// turns holes into undefined elements there), and no length beyond 2^32 - 1.
//
// Each line: OPS <tab> RESULTS <tab> STATE
//   OPS      steps joined by ","; a step is space-separated tokens:
//            s I V (a[I] = V), S I V (the same through the name "I"),
//            d I (delete a[I]), D I (the same through the name), l N
//            (a.length = N), p V... (push), o (pop), u V... (unshift),
//            g I (read a[I])
//   RESULTS  the results of d, D, p, o, u and g joined by "," ("t"/"f" for
//            a delete, "u" for undefined)
//   STATE    "len=N keys=K:V;K:V..." with the own keys in numeric order
"use strict";
const count = Number(process.argv[3] || 400);
const { nextWord, randomInt } = require("./seeded_random.js")(Number(process.argv[2] || 4101));

// Indexes around the interesting places: the first few, the integer-key
// limit of the runtime's tables (2^28), and the largest index.
const farIndexes = [268435455, 268435456, 268435457, 4294967293, 4294967294, 4294967295];
function randomIndex(a) {
  const k = randomInt(20);
  if (k < 2) return farIndexes[randomInt(farIndexes.length)];
  if (k < 6) return Math.min(4294967295, Math.max(0, a.length - 1 + randomInt(3)));
  return randomInt(12);
}
function randomLength(a) {
  const k = randomInt(10);
  if (k === 0) return [4294967295, 268435457, 4294967294][randomInt(3)];
  if (k < 4) return Math.max(0, a.length - 1 - randomInt(3));
  return randomInt(14);
}
const randomValue = () => randomInt(100);
const hasHoles = (a) => {
  if (a.length > 64) return true;
  for (let i = 0; i < a.length; ++i) if (!(i in a)) return true;
  return false;
};
const show = (v) => (v === undefined ? "u" : String(v));

function randomStep(a) {
  for (;;) {
    switch (randomInt(12)) {
      case 0: case 1: case 2: return ["s", randomIndex(a), randomValue()];
      case 3: return ["S", randomIndex(a), randomValue()];
      case 4: return ["d", randomIndex(a)];
      case 5: return ["D", randomIndex(a)];
      case 6: return ["l", randomLength(a)];
      case 7: {
        const values = Array.from({ length: randomInt(4) }, randomValue);
        if (a.length + values.length > 4294967295) continue;
        return ["p", ...values];
      }
      case 8: return ["o"];
      case 9: {
        if (hasHoles(a)) continue;
        return ["u", ...Array.from({ length: randomInt(3) }, randomValue)];
      }
      default: return ["g", randomIndex(a)];
    }
  }
}

// Runs one step on a, returning its result token or null.
function apply(a, step) {
  const [op, ...args] = step;
  switch (op) {
    case "s": case "S": a[args[0]] = args[1]; return null;
    case "d": case "D": return delete a[args[0]] ? "t" : "f";
    case "l": a.length = args[0]; return null;
    case "p": return String(a.push(...args));
    case "o": return show(a.pop());
    case "u": return String(a.unshift(...args));
    case "g": return show(a[args[0]]);
  }
  throw new Error("bad step " + op);
}

function stateOf(a) {
  const keys = Object.keys(a).sort((x, y) => Number(x) - Number(y));
  return "len=" + a.length + " keys=" + keys.map((k) => k + ":" + show(a[k])).join(";");
}

function line(steps) {
  const a = [];
  const results = [];
  for (const step of steps) {
    const r = apply(a, step);
    if (r !== null) results.push(r);
  }
  return steps.map((s) => s.join(" ")).join(",") + "\t" + results.join(",") + "\t" + stateOf(a);
}

// The transitions named in the runtime's documentation first.
const fixed = [
  [["s", 5, 9], ["s", 0, 0], ["s", 1, 1], ["s", 2, 2], ["s", 3, 3], ["s", 4, 4]],
  [["p", 0, 1, 2, 3, 4], ["d", 2], ["g", 2], ["g", 3]],
  [["p", 0, 1, 2, 3, 4], ["d", 2], ["s", 2, 7], ["d", 4], ["g", 4], ["s", 4, 8]],
  [["p", 0, 1, 2, 3, 4], ["d", 4], ["g", 4]],
  [["p", 0, 1, 2, 3, 4], ["l", 2], ["l", 10], ["o"]],
  [["o"], ["p"]],
  [["s", 4294967294, 1], ["g", 4294967294], ["l", 3], ["g", 4294967294]],
  [["s", 4294967294, 1], ["o"], ["o"]],
  [["s", 4294967295, 1], ["S", 4294967295, 2]],
  [["s", 268435456, 1], ["s", 268435455, 2], ["D", 268435456], ["l", 268435456]],
  [["p", 1], ["s", 3, 3], ["l", 2], ["s", 1, 1], ["s", 2, 2], ["s", 3, 4]],
  [["p", 1, 2], ["u", 7, 8], ["o"], ["u"]],
  [["s", 0, 0], ["s", 5, 9], ["d", 5], ["s", 1, 1], ["s", 2, 2], ["s", 3, 3], ["s", 4, 4], ["g", 5]],
  [["p", 0, 1], ["s", 5, 9], ["l", 1], ["s", 1, 1], ["s", 2, 2], ["s", 3, 3], ["s", 4, 4], ["s", 5, 5]],
];
const lines = fixed.map(line);
for (let i = 0; i < count; ++i) {
  const a = [];
  const steps = [];
  const n = 1 + randomInt(12);
  for (let k = 0; k < n; ++k) {
    const step = randomStep(a);
    apply(a, step);
    steps.push(step);
  }
  lines.push(line(steps));
}
process.stdout.write(lines.join("\n") + "\n");
