// Reference table for the Array natives' test, from node: each case runs one
// Array prototype method on an Array or on a plain array-like object and
// prints what it returns and what the receiver holds afterwards. Only cases
// where ECMAScript and the runtime agree are listed: no holes where an
// ECMAScript method skips them (the runtime reads them as undefined), no
// concat on an object that is no Array, no negative fractional slice bounds,
// callbacks that return Booleans, and sorts of distinct values only.
//
// Usage: node array_natives_cases.js
// Each line: RECEIVER <tab> OP <tab> RESULT <tab> STATE, in the text form
// of ArrayNativesFixture.h (OP: the method and its arguments joined by " ";
// an iteration result is followed by "|" and the log of calls "e@i;...").
"use strict";

const cases = [
  // pop, shift
  ["a:1,2,3", "pop"], ["a:", "pop"], ["a:1,_,3", "pop"], ["a:1,2,_", "pop"],
  ["o:1,2,3", "pop"], ["o:", "pop"], ["o:'x,_", "pop"],
  ["a:1,2,3", "shift"], ["a:", "shift"], ["a:'a", "shift"],
  ["o:1,2,3", "shift"], ["o:", "shift"],
  // reverse
  ["a:1,2,3,4", "reverse"], ["a:1,2,3", "reverse"], ["a:", "reverse"], ["a:1,_,3", "reverse"],
  ["o:1,2,3", "reverse"], ["o:'a,'b", "reverse"],
  // concat
  ["a:1,2", "concat 3 [4;5] 'x"], ["a:", "concat"], ["a:1", "concat [[2]] [] n u"], ["a:1,2", "concat [1;2]"],
  // slice
  ["a:1,2,3,4,5", "slice 1 3"], ["a:1,2,3,4,5", "slice -2 5"], ["a:1,2,3,4,5", "slice NaN 2"],
  ["a:1,2,3,4,5", "slice 3 1"], ["a:1,2,3,4,5", "slice 0 4294967295"], ["a:1,2,3,4,5", "slice -100 100"],
  ["a:1,2,3,4,5", "slice 1.5 3.9"], ["a:1,2,3,4,5", "slice -Infinity Infinity"], ["o:1,2,3", "slice 1 3"],
  ["o:'a,'b,'c,'d", "slice -3 -1"],
  // splice
  ["a:1,2,3,4,5", "splice 1 2"], ["a:1,2,3,4,5", "splice 1 2 'a 'b 'c"], ["a:1,2,3,4,5", "splice -2"],
  ["a:1,2,3,4,5", "splice 2 0 'x"], ["a:1,2,3,4,5", "splice 10 1 'x"],
  ["a:1,2,3,4,5", "splice -100 1"], ["a:1,2,3,4,5", "splice 1 -1 'y"], ["a:1,2,3,4,5", "splice NaN NaN 'z"],
  ["a:1,2,3,4,5", "splice 1.7 1.2"],
  ["o:1,2,3,4", "splice 1 1"], ["o:1,2,3,4", "splice 1 1 'a 'b 'c"], ["o:1,2,3", "splice 3 0 9"],
  ["o:1,2,3", "splice 0"],
  // unshift
  ["a:1,2", "unshift 'a 'b"], ["a:", "unshift 1"], ["a:1,2", "unshift"], ["o:1,2", "unshift 0"],
  ["o:", "unshift 'a 'b"],
  // indexOf, lastIndexOf
  ["a:1,2,3,2,1", "indexOf 2 0"], ["a:1,2,3,2,1", "indexOf 2 2"], ["a:1,2,3,2,1", "indexOf 2 -2"],
  ["a:1,2,3,2,1", "indexOf 2 -100"], ["a:1,2,3,2,1", "indexOf 9 0"], ["a:1,'1,1", "indexOf '1 0"],
  ["a:1,2,3,2,1", "indexOf 1 5"], ["a:u,n", "indexOf n 0"], ["a:NaN", "indexOf NaN 0"],
  ["a:1,2,3,2,1", "lastIndexOf 2 2147483647"], ["a:1,2,3,2,1", "lastIndexOf 2 2"],
  ["a:1,2,3,2,1", "lastIndexOf 2 -3"], ["a:1,2,3,2,1", "lastIndexOf 1 5"], ["a:1,2,3,2,1", "lastIndexOf 1 0"],
  ["a:", "lastIndexOf 1 0"], ["o:'a,'b,'a", "indexOf 'a 1"], ["o:'a,'b,'a", "lastIndexOf 'a 1"],
  // sort: only distinct values, since the orders of equal ones differ
  ["a:'b,'a,'c", "sort"], ["a:3,u,1,_,_", "sort"], ["a:1,10,2,21", "sort"], ["a:3,1,2", "sort @ascending"],
  ["a:'b,u,'a", "sort @ascending"], ["o:'b,'a,_,'c", "sort"], ["o:3,u,1", "sort"], ["a:", "sort"],
  // iteration
  ["a:2,4,6", "every @even"], ["a:2,3,6", "every @even"], ["a:", "every @even"],
  ["a:1,3,4", "some @even"], ["a:1,3", "some @even"], ["a:", "some @even"],
  ["a:1,2,3,4", "filter @even"], ["a:1,2,3", "map @double"], ["a:5,6", "map @index"],
  ["a:1,2,3", "forEach @even"], ["o:2,4,5", "every @even"], ["o:1,2", "some @even"],
  ["o:1,2,3,4", "filter @gt1"], ["o:7,8", "map @double"], ["o:1,2", "forEach @gt1"],
];

function parseList(text, separator) {
  const parts = [];
  let depth = 0, start = 0;
  if (text === "") return parts;
  for (let k = 0; k <= text.length; ++k) {
    if (text[k] === "[") ++depth;
    if (text[k] === "]") --depth;
    if (k === text.length || (text[k] === separator && depth === 0)) {
      parts.push(text.slice(start, k));
      start = k + 1;
    }
  }
  return parts;
}
function fill(target, parts) {
  parts.forEach((p, i) => { if (p !== "_") target[i] = value(p); });
  return target;
}
function value(token) {
  if (token === "u") return undefined;
  if (token === "n") return null;
  if (token === "t") return true;
  if (token === "f") return false;
  if (token[0] === "'") return token.slice(1);
  if (token[0] === "[") {
    const parts = parseList(token.slice(1, -1), ";");
    const a = fill([], parts);
    a.length = parts.length;
    return a;
  }
  return Number(token);
}
function receiver(text) {
  const parts = parseList(text.slice(2), ",");
  if (text.startsWith("a:")) {
    const a = fill([], parts);
    a.length = parts.length;
    return a;
  }
  const o = fill({}, parts);
  o.length = parts.length;
  return o;
}

function show(v) {
  if (v === undefined) return "u";
  if (v === null) return "n";
  if (v === true) return "t";
  if (v === false) return "f";
  if (typeof v === "string") return "'" + v;
  if (typeof v === "number") return String(v);
  if (Array.isArray(v)) return "[" + elements(v, ";") + "]";
  return "?";
}
function elements(o, separator) {
  const out = [];
  for (let i = 0; i < o.length && i < 64; ++i) out.push(Object.prototype.hasOwnProperty.call(o, i) ? show(o[i]) : "_");
  return out.join(separator);
}

const callbacks = {
  even: (e) => typeof e === "number" && e % 2 === 0,
  gt1: (e) => typeof e === "number" && e > 1,
  double: (e) => e * 2,
  index: (e, i) => i,
  ascending: (a, b) => (typeof a === "number" ? a - b : a < b ? -1 : a > b ? 1 : 0),
};

for (const [text, op] of cases) {
  const o = receiver(text);
  const [name, ...rest] = op.split(" ");
  let result;
  if (name === "sort") {
    const r = rest.length ? Array.prototype.sort.call(o, callbacks[rest[0].slice(1)]) : Array.prototype.sort.call(o);
    result = show(r);
  } else if (rest.length && rest[0][0] === "@") {
    const log = [];
    const f = callbacks[rest[0].slice(1)];
    const r = Array.prototype[name].call(o, (e, i, self) => {
      log.push(show(e) + "@" + i + (self === o ? "" : "!"));
      return f(e, i);
    });
    result = show(r) + "|" + log.join(";");
  } else {
    const args = rest.map(value);
    if (name === "indexOf" || name === "lastIndexOf") args[1] = args[1] | 0;
    result = show(Array.prototype[name].apply(o, args));
  }
  console.log([text, op, result, "len=" + (o.length >>> 0) + " " + elements(o, ",")].join("\t"));
}
