// parseInt of the texts given on standard input, one "radix TAB text" a
// line, written back as "radix TAB text TAB value" (repr-exact decimal).
const lines = require("fs").readFileSync(0, "utf8").split("\n").filter((l) => l.length);
for (const line of lines) {
  const [radix, text] = line.split("\t");
  console.log(`${radix}\t${text}\t${parseInt(text, Number(radix))}`);
}
