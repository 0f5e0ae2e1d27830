// A tap on the calendar's first day list to the frame it renders, against
// rendering the same day list without input, in one run: the embedded
// movie played as the application by the host's headless player, as the
// plumo program plays it. The ratio is what a tap costs over a frame:
// the press and release's hit test and dispatch, the day handler's
// gotoAndStop and two x stores (or the back-to-list handler's two), and
// the render of a frame in which the page moved on or off the stage (the
// whole stage, as the page covers it).
//
// Both benchmarks share one loaded player (one host player lives at a
// time), which the set-up taps from the menu to the month list and into
// Farvardin's day list; an iteration is two frames: the tap iteration
// opens day 1's page and closes it again, the reference marks the whole
// stage for redrawing and renders the unchanged list, twice.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/AppBlock.h"
#include "app/movie/embedded/EmbeddedMovie.h"
#include "bench/RatioReporter.h"
#include "host/HeadlessHostPlayer.h"
#include "host/shell/ZVAppDescriptor.h"
#include "player/display/DisplayList.h"

namespace {

// Stage points inside the buttons, in pixels.
struct Point {
  int32_t x, y;
};
constexpr Point kMonthLists = {60, 284}, kFarvardin = {266, 40}, kDayOne = {32, 76}, kClosePage = {258, 456};

class Calendar {
 public:
  Calendar() {
    m_player.setStubDescriptor(&appblock::descriptor());
    m_player.setMovieUrl("app:/initialContent");
    m_player.setApplicationNamespace(shell::kDefaultNamespaceURI);
    const std::span<const uint8_t> movie = appmovie::embeddedMovie();
    std::string error;
    m_ready = m_player.load(movie, &error) && m_player.playFrame() && m_player.playFrame() &&
              tap(kMonthLists) && tap(kFarvardin);
  }
  bool ready() const { return m_ready; }
  // A press and a release at the point, then the frame they cause.
  bool tap(Point p) {
    m_player.mouseInput(player::MouseEventKind::kPress, p.x * 20, p.y * 20);
    m_player.mouseInput(player::MouseEventKind::kRelease, p.x * 20, p.y * 20);
    return m_player.playFrame();
  }
  // The same list redrawn in full, with no input.
  bool redraw() {
    m_player.inspectStage([](player::DisplayList& list) { list.invalidateAll(); });
    return m_player.playFrame();
  }

 private:
  host::HeadlessHostPlayer m_player;
  bool m_ready = false;
};

Calendar& calendar() {
  static Calendar* const c = new Calendar;  // kept to the process's end, as the host player's heap is
  return *c;
}

void BM_DayTapToFrame(benchmark::State& state) {
  Calendar& c = calendar();
  if (!c.ready()) return state.SkipWithError("the calendar did not reach its day list");
  for (auto _ : state) {
    if (!c.tap(kDayOne) || !c.tap(kClosePage)) return state.SkipWithError("a tap rendered no frame");
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

void BM_DayListFrame(benchmark::State& state) {
  Calendar& c = calendar();
  if (!c.ready()) return state.SkipWithError("the calendar did not reach its day list");
  for (auto _ : state) {
    if (!c.redraw() || !c.redraw()) return state.SkipWithError("no frame rendered");
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RegisterBenchmark("BM_DayTapToFrame", BM_DayTapToFrame)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_DayListFrame", BM_DayListFrame)->Unit(benchmark::kMicrosecond);
  bench::RatioReporter reporter("A day tap to its rendered frame over the same list redrawn without input:",
                                {{"BM_DayTapToFrame", "BM_DayListFrame"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
}
