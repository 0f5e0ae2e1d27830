// A 32-bit xorshift generator for the node reference scripts, so that a
// case table is the same on every run for a given seed (0 becomes 1).
"use strict";
module.exports = function seededRandom(seed) {
  let s = seed >>> 0 || 1;
  function nextWord() {
    s ^= s << 13; s >>>= 0;
    s ^= s >>> 17;
    s ^= s << 5; s >>>= 0;
    return s;
  }
  return { nextWord, randomInt: (n) => nextWord() % n };
};
