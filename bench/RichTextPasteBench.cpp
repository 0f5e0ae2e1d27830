// A rich-text paste of 500 runs (the document a field's copy writes, read
// back run by run through the field's replaceText, setTextFormat and
// setSelection) against replaceText of the same characters as plain text,
// in script-made fields on the text classes' tests' player core whose
// engines measure with the host's device fonts (a multiline field 300
// pixels wide that wraps its words), in one run (the ratio printed at the
// end).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "RatioReporter.h"
#include "host/fonts/DeviceFontService.h"
#include "host/fonts/TextFieldDevice.h"
#include "binding/text/tests/TextClassesFixture.h"

namespace {

// The engine-client side of the fields: the script events of the text
// classes, the host's device and formats for measuring.
class DeviceScriptFieldHost final : public velmora::TextFieldScriptEvents {
 public:
  std::unique_ptr<text::EDevice> makeDevice() override { return std::make_unique<host::ZVEDevice>(&fonts); }
  std::unique_ptr<text::ECharFormat> makeCharFormat() override {
    return std::make_unique<host::ZVECharFormat>();
  }
  render::RasterPlayer* rasterPlayer() override { return &raster; }
  player::ScriptThread* fieldTimeline(player::SObject*) override { return nullptr; }
  player::ScriptPlayer* loadedMovie(int32_t) override { return nullptr; }
  void requestQuit() override {}
  bool resolveVariablePath(player::SObject*, const char*, player::PlumoString*) override { return false; }
  void addBoundField(const char*, text::RichEdit*) override {}
  void removeBoundField(text::RichEdit*) override {}

  host::DeviceFontService fonts;
  velmora::test::ScriptFieldHost::Raster raster;
};

constexpr int kRuns = 500;

struct PasteBenchCore : velmora::test::TextClassesTest {
  using TextClassesTest::inCore;
  using TextClassesTest::ownContext;
  using TextClassesTest::runAs;
  using TextClassesTest::TearDown;
  void TestBody() override {}

  void SetUp() override {
    TextClassesTest::SetUp();
    host.makeEditor = [this](player::SObject* object) { return text::RichEdit::create(object, &deviceHost); };
  }
  // A field that wraps its words at 300 pixels, its new text in Times New
  // Roman at 12 points. The fixture's fields are made without their
  // constructor and would type new text at a height of one twip: the
  // plain text would be measured in that size and fit on one line, where
  // the pasted runs (their sizes in the document) wrap.
  velmora::TextFieldObject* wrappingField() {
    velmora::TextFieldObject* f = field();
    set(f, "multiline", velmora::kTrueAtom);
    set(f, "wordWrap", velmora::kTrueAtom);
    set(f, "width", number(300));
    velmora::TextFormatObject* twelve = format();
    set(twelve, "font", string("Times New Roman"));
    set(twelve, "size", number(12));
    set(f, "defaultTextFormat", twelve->asAtom());
    return f;
  }

  // A field of kRuns runs, bold and plain by turns, its document and its
  // characters; the field pasted into.
  void prepare() {
    inCore([&] {
      auto code = runAs(ownContext);
      std::string characters;
      for (int i = 0; i < kRuns; ++i) characters += "run " + std::to_string(i) + " ";
      velmora::TextFieldObject* source = wrappingField();
      set(source, "text", string(characters.c_str()));
      velmora::TextFormatObject* bold = format();
      set(bold, "bold", velmora::kTrueAtom);
      int32_t at = 0;
      for (int i = 0; i < kRuns; ++i) {
        const int32_t end = at + int32_t(("run " + std::to_string(i) + " ").size());
        if (i % 2 == 0) source->setTextFormat(bold, at, end);
        at = end;
      }
      source->setSelection(0, at);
      document = pin(source->callCopyRichText());
      plain = pin(str(characters.c_str()));
      target = wrappingField();
    });
  }
  // The target emptied, its caret at 0.
  void empty() {
    target->replaceText(0, 0x7FFFFFFF, core->emptyString());
    target->setSelection(0, 0);
  }

  DeviceScriptFieldHost deviceHost;
  velmora::String* document = nullptr;
  velmora::String* plain = nullptr;
  velmora::TextFieldObject* target = nullptr;
};

PasteBenchCore& benchCore() {
  static PasteBenchCore* instance = [] {
    auto* made = new PasteBenchCore;
    made->SetUp();
    made->prepare();
    return made;
  }();
  return *instance;
}

void BM_PasteRichTextRuns(benchmark::State& state) {
  PasteBenchCore& c = benchCore();
  c.inCore([&] {
    auto code = c.runAs(c.ownContext);
    for (auto _ : state) {
      c.empty();
      if (!c.target->callPasteRichText(c.document)) state.SkipWithError("the paste failed");
    }
    state.counters["runs"] = kRuns;
  });
}
BENCHMARK(BM_PasteRichTextRuns)->Unit(benchmark::kMillisecond);

void BM_ReplaceTextPlain(benchmark::State& state) {
  PasteBenchCore& c = benchCore();
  c.inCore([&] {
    auto code = c.runAs(c.ownContext);
    for (auto _ : state) {
      c.empty();
      c.target->replaceText(0, 0, c.plain);
    }
  });
}
BENCHMARK(BM_ReplaceTextPlain)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter("Rich-text paste over replaceText of the same plain text:",
                                {{"BM_PasteRichTextRuns", "BM_ReplaceTextPlain"}});
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchCore().TearDown();
  benchmark::Shutdown();
  return 0;
}
