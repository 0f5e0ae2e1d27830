// libFuzzer entry of script patterns and date texts (clang builds only):
// the first byte picks the RegExp's flags, the subject's width and the
// operation; the rest holds a pattern, a subject and a date text separated
// by NUL bytes (without a third part the subject is also the date text).
// The pattern is compiled as `new RegExp(pattern, flags)` compiles it and
// run on the subject by exec (a global one until it stops moving), and
// replace or split when asked; the date text is read as Date.parse reads
// it. A fresh heap and top level per input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/tests/FuzzerEntries.h"
#include "vm/builtins/DateText.h"
#include "vm/builtins/tests/RegExpFixture.h"
#include "vm/core/errors/ExceptionFrame.h"

namespace {

using namespace velmora;

struct RegExpFuzzRun : test::RegExpToplevelTest {
  void TestBody() override {}
  using RegExpToplevelTest::SetUp;
  using RegExpToplevelTest::TearDown;

  void one(const uint8_t* data, size_t size) {
    if (size == 0) return;
    const uint8_t mode = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t cut = rest.find('\0');
    const std::string_view pattern = rest.substr(0, cut);
    std::string_view subject = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    std::string_view dateText = subject;
    if (const size_t second = subject.find('\0'); second != std::string_view::npos) {
      dateText = subject.substr(second + 1);
      subject = subject.substr(0, second);
    }
    // Subjects stay short: the match limits bound the work, not the fuzzer.
    if (subject.size() > 512) subject = subject.substr(0, 512);

    std::string flags;
    if (mode & 0x01) flags += 'g';
    if (mode & 0x02) flags += 'i';
    if (mode & 0x04) flags += 'm';
    if (mode & 0x08) flags += 's';
    if (mode & 0x10) flags += 'x';
    // A script's exception (none is expected) ends the input's work.
    runProtected(
        core, [&] { match(mode, pattern, subject, flags); }, [](Exception*) {});
    parseDateString(core->newStringFromUtf8WithLength(std::string(dateText)));
  }

  void match(uint8_t mode, std::string_view pattern, std::string_view subject, const std::string& flags) {
    String* source = core->newStringFromUtf8WithLength(std::string(pattern));
    RegExpObject* regexp = regexps->newRegExp(source, core->newStringFromUtf8WithLength(flags));
    String* text;
    if (mode & 0x20) {
      std::u16string units(subject.size() / 2, u'\0');
      for (size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(uint8_t(subject[2 * i]) | uint8_t(subject[2 * i + 1]) << 8);
      text = String::createUtf16(core, units);
    } else {
      text = core->newStringFromUtf8WithLength(std::string(subject));
    }
    for (int32_t step = 0; step < 64; ++step) {
      const int32_t before = regexp->getLastIndex();
      if (atomIsNullOrUndefined(regexp->exec(text)) || !regexp->getGlobal() ||
          regexp->getLastIndex() == before)
        break;
    }
    regexp->setLastIndex(0);
    if (mode & 0x40) regexp->replaceWithString(text, core->newStringFromLatin1("<$1|$&|$`|$'>"));
    if (mode & 0x80) regexp->split(text, 16);
    regexp->search(text);
  }
};

}  // namespace

PLUMO_FUZZER_FRESH_ENTRY(RegExpFuzzRun)
