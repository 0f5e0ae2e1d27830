// libFuzzer entry of byte-code blocks (clang builds only): each input is a
// movie's block behind one byte that picks which of its first eight
// methods have compiled code. On a fresh core whose builtin block is the
// verifier tests' (Object, the primitive types, Array, classes A, B, C and
// IFace), the block is parsed, with the harness's own compiled bodies for
// the methods the byte picks, as a movie's byte-code tag is, its scripts
// prepared, and every method resolved as its first call resolves it: a
// method with a body is verified then. A refusal is a VerifyError;
// anything else the sanitizers or an abort report.
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "base/tests/FuzzerEntries.h"
#include "vm/abc/verifier/tests/VerifierFixture.h"
#include "vm/core/runtime/BlockLoading.h"

namespace {

using namespace velmora;

// Methods resolved per input: the verifier's pass is linear in a body.
constexpr uint32_t kResolvedMethods = 64;

struct AbcFuzzRun : test::VerifierTest {
  void TestBody() override {}
  using VerifierTest::SetUp;
  using VerifierTest::TearDown;

  void one(const uint8_t* data, size_t size) {
    if (size == 0) return;
    if (!load([](const test::VerifierNames&) { return test::MethodBody{.code = {0x47}}; }).empty())
      std::abort();
    const uint8_t mode = data[0];
    std::set<uint32_t> compiled;
    for (uint32_t m = 0; m < 8; ++m) {
      if (mode & (1u << m)) compiled.insert(m);
    }
    // The bytes outlive the core: interned names may point into them.
    movie.emplace(std::vector<uint8_t>(data + 1, data + size), 256, 16, compiled);
    AotBinding binding = aotBindingMake(core, &movie->descriptor, 0, 0);
    auto* buffer = new (gc) ReadOnlyScriptBufferImpl(movie->bytes.data(), movie->bytes.size());
    PoolObject* block = nullptr;
    ScriptMethodEnv* main = nullptr;
    thrown([&] {
      block = parseActionBlock(core, buffer, top, nullptr, &binding, 1);
      main = preparePool(core, block, nullptr, top, nullptr);
    });
    if (block && main) {
      const uint32_t count = std::min(block->methods.length(), kResolvedMethods);
      for (uint32_t i = 0; i < count; ++i) {
        MethodInfo* method = block->methods[i];
        if (method) thrown([&] { method->resolveAndBind(top, main->abcEnv()); });
      }
    }
    aotBindingRelease(binding);
  }

  std::optional<test::CompiledBlock> movie;
};

}  // namespace

PLUMO_FUZZER_FRESH_ENTRY(AbcFuzzRun)
