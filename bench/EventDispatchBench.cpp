// 1000 native mouse moves through a ten-deep display path (a capture and a
// bubble listener on the outermost object, one at the target), each built
// by MouseEvent's compiled constructor, dispatched and freed at once,
// against a plain C++ loop that walks the same ten nodes calling
// std::function listeners with a stack event. The ratio printed at the end
// is the cost of the script-visible flow over the bare callbacks.
//
// Beside it, 1000 plain Events (built natively, bubbling) through the same
// ten-deep path with one listener at the target, against a loop of virtual
// calls visiting the ten nodes in both phases and calling the one listener:
// the cost of the flow itself, event making and path building included.
//
// The world is the display classes' test world (a player core over a test
// display list), set up once per benchmark outside the timed loop.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

#include "bench/RatioReporter.h"
#include "binding/display/tests/DisplayFixture.h"

namespace {

constexpr int kMoves = 1000;
constexpr int kDepth = 10;

// The fixture driven by hand: set up and torn down around one benchmark.
class DispatchWorld final : public velmora::test::DisplayTest {
 public:
  DispatchWorld() { SetUp(); }
  ~DispatchWorld() override { TearDown(); }
  void TestBody() override {}
  using DisplayTest::inCore;
  using DisplayTest::listener;
  using DisplayTest::object;
  using DisplayTest::ownContext;
  using DisplayTest::runAs;
  using DisplayTest::stageNode;
  velmora::String* str(const char* s) { return core->internLatin1(s); }
};

void BM_NativeMouseMoves(benchmark::State& state) {
  DispatchWorld world;
  world.inCore([&] {
    auto code = world.runAs(world.ownContext);
    velmora::ContainerObject* outer = world.object(world.stageNode());
    velmora::ContainerObject* target = outer;
    for (int i = 1; i < kDepth; ++i) target = world.object(target->coreObject());
    uint64_t heard = 0;
    auto count = [&heard](velmora::EventObject*) { ++heard; };
    velmora::String* type = world.str("mouseMove");
    outer->addEventListener(type, world.listener(count)->asAtom(), true, 0, false);
    outer->addEventListener(type, world.listener(count)->asAtom(), false, 0, false);
    target->addEventListener(type, world.listener(count)->asAtom(), false, 0, false);
    for (auto _ : state) {
      bool sent = false;
      for (int i = 0; i < kMoves; ++i)
        target->dispatchMouseEvent(type, true, false, 20.0 * i, 40.0, nullptr, 0, 0, &sent);
      benchmark::DoNotOptimize(sent);
    }
    benchmark::DoNotOptimize(heard);
  });
  state.SetItemsProcessed(int64_t(state.iterations()) * kMoves);
}

void BM_SimpleEventsAtTarget(benchmark::State& state) {
  DispatchWorld world;
  world.inCore([&] {
    auto code = world.runAs(world.ownContext);
    velmora::ContainerObject* target = world.object(world.stageNode());
    for (int i = 1; i < kDepth; ++i) target = world.object(target->coreObject());
    uint64_t heard = 0;
    auto count = [&heard](velmora::EventObject*) { ++heard; };
    velmora::String* type = world.str("change");
    target->addEventListener(type, world.listener(count)->asAtom(), false, 0, false);
    for (auto _ : state) {
      for (int i = 0; i < kMoves; ++i)
        benchmark::DoNotOptimize(
            target->dispatchSimpleEvent(velmora::abc::player::cls::Event, type, true, false));
    }
    if (heard != uint64_t(state.iterations()) * kMoves) state.SkipWithError("a listener was not called");
  });
  state.SetItemsProcessed(int64_t(state.iterations()) * kMoves);
}

// The reference: the same walk with plain callbacks.
struct PlainEvent {
  int phase = 0;
  double x = 0, y = 0;
  bool stopped = false;
};
struct PlainNode {
  std::vector<std::function<void(PlainEvent&)>> capture, bubble;
};

void BM_PlainCallbackLoop(benchmark::State& state) {
  std::vector<PlainNode> path(kDepth);  // the target first, the outermost last
  uint64_t heard = 0;
  auto count = [&heard](PlainEvent&) { ++heard; };
  path.back().capture.push_back(count);
  path.back().bubble.push_back(count);
  path.front().bubble.push_back(count);
  auto run = [](std::vector<std::function<void(PlainEvent&)>>& listeners, PlainEvent& e) {
    for (auto& l : listeners) l(e);
  };
  for (auto _ : state) {
    for (int i = 0; i < kMoves; ++i) {
      PlainEvent e{1, double(i), 2.0};
      for (size_t n = path.size(); n-- > 1;) run(path[n].capture, e);
      e.phase = 2;
      run(path[0].bubble, e);
      e.phase = 3;
      for (size_t n = 1; n < path.size(); ++n) run(path[n].bubble, e);
      benchmark::DoNotOptimize(e);
    }
  }
  benchmark::DoNotOptimize(heard);
  state.SetItemsProcessed(int64_t(state.iterations()) * kMoves);
}

// The reference of the plain events: each node is visited by a virtual call
// in the capture and the bubble phase (the target once), and the target
// calls its one listener by one more.
struct VisitedNode {
  virtual ~VisitedNode() = default;
  virtual void visit(PlainEvent& e) = 0;
};
struct PassingNode final : VisitedNode {
  void visit(PlainEvent& e) override { benchmark::DoNotOptimize(e.phase); }
};
struct ListeningNode final : VisitedNode {
  explicit ListeningNode(uint64_t* heard) : heard(heard) {}
  void visit(PlainEvent& e) override {
    if (e.phase == 2) ++*heard;
  }
  uint64_t* heard;
};

void BM_VirtualCallLoop(benchmark::State& state) {
  uint64_t heard = 0;
  std::vector<std::unique_ptr<VisitedNode>> path;  // the target first
  path.push_back(std::make_unique<ListeningNode>(&heard));
  for (int i = 1; i < kDepth; ++i) path.push_back(std::make_unique<PassingNode>());
  for (auto _ : state) {
    for (int i = 0; i < kMoves; ++i) {
      PlainEvent e{1, double(i), 2.0};
      for (size_t n = path.size(); n-- > 1;) path[n]->visit(e);
      e.phase = 2;
      path[0]->visit(e);
      e.phase = 3;
      for (size_t n = 1; n < path.size(); ++n) path[n]->visit(e);
      benchmark::DoNotOptimize(e);
    }
  }
  benchmark::DoNotOptimize(heard);
  state.SetItemsProcessed(int64_t(state.iterations()) * kMoves);
}

BENCHMARK(BM_NativeMouseMoves)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCallbackLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SimpleEventsAtTarget)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VirtualCallLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter(
      "1000 events through a ten-deep path over their plain references:",
      {{"BM_NativeMouseMoves", "BM_PlainCallbackLoop"}, {"BM_SimpleEventsAtTarget", "BM_VirtualCallLoop"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
