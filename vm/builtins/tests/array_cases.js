// Reference table for the Array transition test, from node (fixed seed):
// sequences of element stores, deletes, length changes, push, pop, unshift
// and reads on one array, with what each step returns and the array's final
// length and own properties. Only behaviour that ECMAScript shares with the
// runtime is generated: no length beyond 2^32 - 1, and unshift only up to
// length 64, where an unshift of at least one value first turns the holes
// below the length into elements holding undefined (the runtime's unshift
// does that by itself; ECMAScript keeps them).
//
// Usage: node array_cases.js SEED COUNT [MODE]. MODE "mixed" (the default)
// spreads the steps over every operation; "holes" starts from a dense array
// and favours deletes inside it followed by length writes, push, pop and
// unshift, the steps that move elements between the dense part and the table.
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
const mode = process.argv[4] || "mixed";
const { nextWord, randomInt } = require("../../../base/tests/seeded_random.js")(Number(process.argv[2] || 4101));

// Indexes around the interesting places: the first few, the integer-key
// limit of the runtime's tables (2^28), and the largest index.
const farIndexes = [268435455, 268435456, 268435457, 4294967293, 4294967294, 4294967295];
const farIndex = () => farIndexes[randomInt(farIndexes.length)];
const nearEnd = (a) => Math.min(4294967295, Math.max(0, a.length - 1 + randomInt(3)));
function randomIndex(a) {
  const k = randomInt(20);
  if (k < 2) return farIndex();
  if (k < 6) return nearEnd(a);
  return randomInt(12);
}
function randomLength(a) {
  const k = randomInt(10);
  if (k === 0) return [4294967295, 268435457, 4294967294][randomInt(3)];
  if (k < 4) return Math.max(0, a.length - 1 - randomInt(3));
  return randomInt(14);
}
// Mostly inside the array (the middle deletes), then near its end.
function holeIndex(a) {
  const k = randomInt(20);
  if (k === 0) return farIndex();
  if (k < 6) return nearEnd(a);
  return randomInt(Math.min(a.length, 16) + 2);
}
// Mostly below or just above the current length.
function holeLength(a) {
  const k = randomInt(20);
  if (k === 0) return [268435457, 4294967294][randomInt(2)];
  if (k < 12) return Math.max(0, a.length - 1 - randomInt(4));
  return Math.min(a.length + randomInt(4), 64);
}
const randomValue = () => randomInt(100);
const randomValues = (n) => Array.from({ length: randomInt(n) }, randomValue);
const hasHoles = (a) => {
  if (a.length > 64) return true;
  for (let i = 0; i < a.length; ++i) if (!(i in a)) return true;
  return false;
};
const show = (v) => (v === undefined ? "u" : String(v));

// Each mode: the weight of every step kind (tried in this order), the
// index and length choosers, and when unshift may run.
const modes = {
  mixed: {
    weights: { s: 3, S: 1, d: 1, D: 1, l: 1, p: 1, o: 1, u: 1, g: 2 },
    index: randomIndex,
    length: randomLength,
    canUnshift: (a) => !hasHoles(a),
    start: () => [],
    steps: () => 1 + randomInt(12),
  },
  holes: {
    weights: { s: 2, S: 1, d: 3, D: 1, l: 3, p: 2, o: 2, u: 2, g: 1 },
    index: holeIndex,
    length: holeLength,
    canUnshift: (a) => a.length <= 64,
    start: () => [["p", ...Array.from({ length: 2 + randomInt(6) }, randomValue)]],
    steps: () => 4 + randomInt(20),
  },
};
const chosen = modes[mode];
if (!chosen) throw new Error("unknown mode " + mode);
const totalWeight = Object.values(chosen.weights).reduce((x, y) => x + y, 0);

function randomStep(a) {
  for (;;) {
    let pick = randomInt(totalWeight);
    let op;
    for (op in chosen.weights) if ((pick -= chosen.weights[op]) < 0) break;
    switch (op) {
      case "s": case "S": return [op, chosen.index(a), randomValue()];
      case "d": case "D": return [op, chosen.index(a)];
      case "l": return ["l", chosen.length(a)];
      case "p": {
        const values = randomValues(4);
        if (a.length + values.length > 4294967295) continue;
        return ["p", ...values];
      }
      case "o": return ["o"];
      case "u": {
        if (!chosen.canUnshift(a)) continue;
        return ["u", ...randomValues(3)];
      }
      default: return ["g", chosen.index(a)];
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
    case "u":
      if (args.length) for (let i = 0; i < a.length; ++i) if (!(i in a)) a[i] = undefined;
      return String(a.unshift(...args));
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
const fixed = {
  mixed: [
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
  ],
  // A middle delete, then a length cut below it and appends past it: the
  // table entry stored afterwards must be pulled in, not shadowed.
  holes: [
    [["p", 1, 2, 3, 4], ["d", 2], ["l", 1], ["p", 5, 6], ["s", 4, 60], ["s", 3, 7], ["s", 4, 8], ["d", 4],
     ["g", 4], ["o"]],
    [["s", 1, 1], ["o"], ["o"], ["u", 346, 0, 179], ["l", 9], ["u", 0, 892], ["u", 233, 1, 0], ["l", 0],
     ["g", 4]],
  ],
};
const lines = fixed[mode].map(line);
for (let i = 0; i < count; ++i) {
  const a = [];
  const steps = chosen.start();
  for (const step of steps) apply(a, step);
  const n = chosen.steps();
  for (let k = 0; k < n; ++k) {
    const step = randomStep(a);
    apply(a, step);
    steps.push(step);
  }
  lines.push(line(steps));
}
process.stdout.write(lines.join("\n") + "\n");
