// Drawing a full text field each frame on the host's device fonts (twenty
// lines of Liberation Sans at 12 pixels in a 400 x 300 field with border and
// background) against Pango and cairo drawing the same lines, box and all,
// into an image surface of the same size.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "bench/CollectorBench.h"
#include "host/fonts/tests/DeviceFieldHost.h"
#include "render/raster/Canvas.h"
#include "textfields/RichEdit.h"

namespace {

// Both benchmarks get their text from lines() and do their setup before the timed loop, so a round
// is one repaint of an already prepared text. The field side fills one RichEdit and redraws it
// into one canvas; the Pango side redraws one layout, with its box, into one surface. Each
// publishes its line count, which lets a reader check that the two drew a like amount of text
// before trusting the ratio that main prints.
constexpr int32_t kWidth = 400, kHeight = 300, kLines = 20;

std::vector<std::string> lines() {
  const std::string words[] = {
      "The quick brown fox jumps over the lazy dog", "while five boxing wizards jump quickly;",
      "pack my box with five dozen liquor jugs,", "and how vexingly quick daft zebras jump!"};
  std::vector<std::string> out;
  // The index wraps at 4, so the twenty lines hold each phrase five times.
  for (int32_t i = 0; i < kLines; ++i) out.push_back(words[i % 4]);
  return out;
}

void BM_FieldDraw(benchmark::State& state) {
  bench::Collector collector(gc::kGCModeDisabled);
  {
    // The braces end this object's life before the collector's, which was made first and is still
    // there when the fonts go.
    host::test::ArialFields fields;
    text::RichEdit* field = fields.make(collector.gc);
    field->addFlags(text::kEditBorder | text::kEditBackground | text::kEditMultiline);
    // Bounds are in twentieths of a pixel, left and right before top and bottom: (400 - 1) * 20 =
    // 7980 and (300 - 1) * 20 = 5980.
    field->geometry().setBounds(player::SRECT{0, (kWidth - 1) * 20, 0, (kHeight - 1) * 20});
    field->geometry().setBoundsChanged(true);
    field->applyDeviceMatrix(field->deviceMatrix());
    for (const std::string& line : lines()) {
      // Each byte becomes one UTF-16 unit, which is right only while the phrases stay plain ASCII.
      const std::u16string units(line.begin(), line.end());
      field->insertString(units + u"\n", false);
    }
    render::MemoryCanvas canvas(kWidth, kHeight, 8, 4);
    text::EDrawContext context;
    context.canvas = &canvas;
    for (auto _ : state) {
      field->draw(&context);
      benchmark::DoNotOptimize(canvas.getBits());
    }
    state.counters["lines"] = field->lineCount();
    // Deleted by hand after its last use for the counter, while the fonts and the collector it was
    // made from still exist.
    delete field;
  }
}
BENCHMARK(BM_FieldDraw)->Unit(benchmark::kMicrosecond);

void BM_PangoCairoDraw(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  // The options go in before the layout has font or text, so its first line breaking already uses
  // unhinted metrics.
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
  PangoFontDescription* font = pango_font_description_from_string("Liberation Sans 12px");
  pango_layout_set_font_description(layout, font);
  std::string text;
  for (const std::string& line : lines()) text += line + "\n";
  pango_layout_set_text(layout, text.c_str(), int(text.size()));
  for (auto _ : state) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 0, 0, kWidth, kHeight);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 0.5, 0.5, kWidth - 1, kHeight - 1);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // cairo_stroke clears the path and with it the current point, from which the layout is drawn,
    // so it is set anew each round.
    cairo_move_to(cr, 2, 2);
    // Pango keeps the lines it has computed, so only the first call breaks the text; later rounds
    // just render.
    pango_cairo_show_layout(cr, layout);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  state.counters["lines"] = pango_layout_get_line_count(layout);
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_font_options_destroy(options);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_PangoCairoDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(argc, argv,
                              "Text-field drawing time over Pango and cairo's (20 lines, 400 x 300):",
                              {{"BM_FieldDraw", "BM_PangoCairoDraw"}});
}
