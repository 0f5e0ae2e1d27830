// The player block parsed again with the parser's dump on: the parse
// succeeds and gives the same account twice (the dump names no address and
// no order of its own), and the account counts what the block holds.
#include "library/player/tests/PlayerBlockFixture.h"

#include "vm/abc/AbcParseDump.h"

namespace velmora::test {
namespace {

using PlayerBlockDumpTest = PlayerBlockTest;

TEST_F(PlayerBlockDumpTest, ParsingTwiceWritesTheSameDump) {
  namespace p = abc::player;
  std::string dumps[2];
  for (std::string& dump : dumps) {
    console.out.clear();
    core->verbose = AbcParseDump::kVerboseParse;
    ASSERT_EQ(thrown([&] {
                AotBinding binding = aotBindingMake(core, &p::kDescriptor, p::kMethodCount, p::kClassCount);
                aotBindingFillClasses(binding, p::kNativeClasses);
                aotBindingFillMethods(binding, p::kNativeMethods);
                aotBindingParseStored(binding, new (gc) Domain(core, core->builtinDomain()));
                aotBindingRelease(binding);
              }),
              "");
    core->verbose = 0;
    dump = console.out;
  }
  EXPECT_EQ(dumps[0], dumps[1]);
  EXPECT_NE(dumps[0].find("method_count=" + std::to_string(p::kMethodCount) + "\n"), std::string::npos);
  EXPECT_NE(dumps[0].find("class_count=" + std::to_string(p::kClassCount) + "\n"), std::string::npos);
}

}  // namespace
}  // namespace velmora::test
