// The parse dump of the fixture block, compared with the golden file
// beside this test.
#include "vm/abc/tests/AbcParserFixture.h"

#include <fstream>
#include <sstream>

#include "vm/abc/AbcParseDump.h"

namespace velmora::test {
namespace {

using AbcParseDumpTest = ParserTest;

// Binary mode keeps line ends as stored. A file that can't be opened reads as an empty string, so
// a missing golden file shows up as a mismatch.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(AbcParseDumpTest, FixtureDumpMatchesGolden) {
  // Only the parser's own lines: the builtin types (and their verbose
  // diagnostics) are made by the first block, before the dump is on.
  AbcWriter first;
  const uint32_t publicNs = first.ns(22, first.string(""));
  const uint32_t object = first.qname(publicNs, "Object");
  const uint32_t klass = first.qname(publicNs, "Class");
  // Method 0 is the script's init; 1 to 4 are the instance and class initializers of the two
  // classes.
  for (int i = 0; i < 5; ++i) first.method();
  first.addClass({.name = object, .iinit = 1, .cinit = 2});
  first.addClass({.name = klass, .super = object, .iinit = 3, .cinit = 4});
  first.script({.init = 0,
                .traits = {{.name = object, .kind = 4, .id = 1, .index = 0},
                           {.name = klass, .kind = 4, .id = 2, .index = 1}}});
  const CompiledBlock firstBlock(first.write(), uint32_t(first.methods.size()), 1, {0});
  AotBinding firstBinding = movieBinding(firstBlock);
  ASSERT_EQ(parse(firstBlock.bytes, &firstBinding), 0) << lastError;
  aotBindingRelease(firstBinding);
  // Drops anything the first parse printed, so the comparison starts at the fixture block's first
  // line.
  console.out.clear();
  Fixture f = fixtureBlock();
  CompiledBlock compiled = fixtureCompiled(f);
  AotBinding binding = movieBinding(compiled);
  core->verbose = AbcParseDump::kVerboseParse;
  ASSERT_EQ(parse(compiled.bytes, &binding), 0) << console.out;
  aotBindingRelease(binding);
  const std::string golden = std::string(PLUMO_TEST_SCRIPTS) + "/AbcParseDump.golden";
  // With the variable set, the golden file is rewritten from this run and closed at the end of the
  // statement, before it is read back. The check below then compares the output with itself, so
  // look through the changed file by hand.
  if (std::getenv("PLUMO_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << console.out;
  EXPECT_EQ(console.out, readFile(golden));
}

TEST_F(AbcParseDumpTest, StringBytesMoveTheColumn) {
  AbcParseDump dump(core);
  const std::string raw = "a\tb\nxyz";
  dump.cpoolString(0, 1, reinterpret_cast<const uint8_t*>(raw.data()), uint32_t(raw.size()));
  EXPECT_EQ(console.out, "    0:cpool_string[1]=utf8 a\tb\nxyz\n");
  core->console().writeCString("ab");
  // The column is 2 only if the newline that ended the dump line set it back to 0 before "ab" was
  // written.
  EXPECT_EQ(core->console().column(), 2);
}

TEST_F(AbcParseDumpTest, MetadataItemsPairEachKeyWithItsValue) {
  AbcParseDump dump(core);
  // The list is flat, as in the block: with n items, the key at i belongs to the value at i + n,
  // so 3 goes with 7 and 4 with 8.
  dump.metadata(core->internLatin1("Event"), {3, 4, 7, 8});  // keys 3 and 4, then values 7 and 8
  EXPECT_EQ(console.out, "    Event(3,7 4,8)\n");
}

TEST_F(AbcParseDumpTest, AFinalBaseIsNamedBeforeTheRefusal) {
  Fixture f = fixtureBlock();
  f.w.classes[0].flags |= 0x02;  // Base final: Derived may not extend it
  CompiledBlock compiled = fixtureCompiled(f);
  AotBinding binding = movieBinding(compiled);
  core->verbose = AbcParseDump::kVerboseParse;
  EXPECT_EQ(parse(compiled.bytes, &binding), 1103);
  aotBindingRelease(binding);
  // Searched for rather than compared whole, since no earlier block has made the builtin types
  // here and their diagnostics may be in the output too.
  const size_t line = console.out.find("pkg::Derived can't extend final class pkg::Base\n");
  ASSERT_NE(line, std::string::npos) << console.out;
  // Searching from the position of the first line proves the order: an error printed before it
  // would not be found.
  EXPECT_NE(console.out.find("Error #1103", line), std::string::npos) << console.out;
}

TEST_F(AbcParseDumpTest, VersionLineComesBeforeTheRefusal) {
  core->verbose = AbcParseDump::kVerboseParse;
  // The block is nothing but a version word, low half first: 0x0F is minor 15 and 0x2E major 46.
  EXPECT_EQ(parse({0x0F, 0, 0x2E, 0}, nullptr), 1042);
  // rfind with position 0 can match only at the start, so nothing may be printed ahead of the
  // version line.
  EXPECT_EQ(console.out.rfind("major=46 minor=15\n", 0), 0u);
}

}  // namespace
}  // namespace velmora::test
