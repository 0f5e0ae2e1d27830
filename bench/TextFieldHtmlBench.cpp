// Writing a text field of 10,000 characters in 500 runs of eight formats
// as HTML and reading it back into a field, against setting the same
// characters as plain text, on the host's device fonts (Liberation Sans)
// in a multiline field 300 pixels wide that wraps its words.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/CollectorBench.h"
#include "bench/RatioReporter.h"
#include "host/fonts/tests/DeviceFieldHost.h"
#include "textfields/RichEdit.h"

namespace {

constexpr int32_t kRuns = 500, kWidth = 300;  // 500 runs of 20: 10,000 characters

text::RichEdit* makeField(host::test::ArialFields& fields, gc::GC* gc) {
  text::RichEdit* field = fields.make(gc);
  field->addFlags(text::kEditHtml | text::kEditMultiline | text::kEditWordWrap);
  field->geometry().setDefinedBounds(player::SRECT{0, kWidth * 20, 0, 2000000});
  return field;
}

// The characters in runs of 20: sizes, colours, bold and links take turns,
// and every tenth run ends its paragraph.
void fill(text::RichEdit* field) {
  const std::u16string words = u"quick brown fox jumps over the lazy dog ";
  for (int32_t run = 0; run < kRuns; ++run) {
    text::ECharFormat& format = *field->defaultCharFormat();
    format.height = -240 - 40 * (run % 4);
    format.color = player::SRGB::fromWord(0xFF000000u | uint32_t(run % 8) * 0x203040u);
    format.flags = run % 3 == 0 ? uint32_t(text::kFormatBold) : 0u;
    format.setURL(run % 5 == 0 ? "http://example.com/a?b=1&c=2" : "", true);
    std::u16string chunk = words.substr(size_t(run % 20), 19);
    chunk.push_back(run % 10 == 9 ? u'\n' : u' ');
    field->selection().collapse(field->textLength());
    field->insertString(chunk, false);
  }
}

// A filled source field and an empty target, deleted before the fonts go.
struct Fields {
  Fields() : source(makeField(fields, collector.gc)), target(makeField(fields, collector.gc)) {
    fill(source);
  }
  ~Fields() {
    delete target;
    delete source;
  }
  bench::Collector collector{gc::kGCModeDisabled};
  host::test::ArialFields fields;
  text::RichEdit* source;
  text::RichEdit* target;
};

void BM_HtmlWriteAndRead(benchmark::State& state) {
  Fields f;
  size_t bytes = 0;
  for (auto _ : state) {
    const player::PlumoString html = f.source->buildHtmlText(0, f.source->textLength());
    f.target->setText(std::string_view(html.c_str(), size_t(html.length())), true);
    bytes = size_t(html.length());
    benchmark::DoNotOptimize(f.target->textLength());
  }
  state.counters["html bytes"] = double(bytes);
  state.counters["characters"] = f.target->textLength();
}
BENCHMARK(BM_HtmlWriteAndRead)->Unit(benchmark::kMillisecond);

void BM_PlainText(benchmark::State& state) {
  Fields f;
  const std::string plain = f.source->getTextBytes(0, f.source->textLength(), "\r");
  for (auto _ : state) {
    f.target->setText(plain, false);
    benchmark::DoNotOptimize(f.target->textLength());
  }
  state.counters["characters"] = f.target->textLength();
}
BENCHMARK(BM_PlainText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(
      argc, argv, "HTML write and read-back time over plain text's (10,000 characters, 500 runs):",
      {{"BM_HtmlWriteAndRead", "BM_PlainText"}});
}
