// A 4-pixel scroll step of a 1,000-item tile list against a full redraw of
// the same view, in one run: the embedded movie played as the application
// by the host's headless player, a vertical tile list of 300 x 200 (cells
// 50 x 50, image cells with labels) on its stage. The step moves only the
// clip rectangle's offset and keeps every renderer on its item (a whole
// row's worth of cells moves every twelfth step); the redraw drops the
// renderers (invalidateList) and makes and fills the view's again. Each
// iteration draws the list and renders one frame.
//
// Both benchmarks share one loaded player (one host player lives at a
// time); the list lives in the document's variable "benchTiles", never in
// C++ locals across heap entries.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/AppBlock.h"
#include "app/movie/embedded/EmbeddedMovie.h"
#include "bench/RatioReporter.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/DisplayObjectClasses.h"
#include "host/HeadlessHostPlayer.h"
#include "host/shell/ZVAppDescriptor.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "vm/abc/MethodEnv.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/traits/VTable.h"

namespace {

using velmora::Atom;

// object.name(atoms...) through the top level.
Atom callWith(velmora::PlayerToplevel& top, Atom object, const char* name, std::vector<Atom> atoms = {}) {
  std::vector<velmora::SignatureArgument> list;
  for (const Atom atom : atoms) list.push_back(velmora::AtomArgument{atom});
  return top.callMethodWithSignatureList(object, name, std::string(atoms.size(), 'a'), list);
}

class TileStage {
 public:
  TileStage() {
    m_player.setStubDescriptor(&appblock::descriptor());
    m_player.setMovieUrl("app:/initialContent");
    m_player.setApplicationNamespace(shell::kDefaultNamespaceURI);
    const std::span<const uint8_t> movie = appmovie::embeddedMovie();
    std::string error;
    if (!m_player.load(movie, &error) || !m_player.playFrame() || !m_player.playFrame()) return;
    withDocument([&](velmora::PlayerToplevel& top, velmora::ScriptObject& document) {
      velmora::AvmCore* core = top.core();
      callWith(top, document.asAtom(), "stop");
      const Atom tiles = construct(top, document, "pz.controls.TileList");
      top.setPublicProperty(document.asAtom(), "benchTiles", tiles);
      const Atom items = construct(top, document, "Array");
      auto* array = static_cast<velmora::ArrayObject*>(velmora::atomPtr(items));
      for (int32_t i = 0; i < 1000; ++i) {
        const Atom item = construct(top, document, "Object");
        top.setPublicProperty(item, "label", core->newStringFromUtf8Z(std::to_string(i).c_str())->asAtom());
        array->push(&item, 1);
      }
      const velmora::SignatureArgument source[] = {velmora::AtomArgument{items}};
      const Atom provider =
          top.constructWithSignatureList(classNamed(top, document, "pz.data.DataProvider"), "a", source)
              ->asAtom();
      top.setPublicProperty(tiles, "direction", core->newStringFromUtf8Z("vertical")->asAtom());
      top.setPublicProperty(tiles, "dataProvider", provider);
      callWith(top, tiles, "setSize", {core->intToAtom(300), core->intToAtom(200)});
      callWith(top, document.asAtom(), "addChild", {tiles});
      callWith(top, tiles, "drawNow");
      m_ready = true;
    });
    m_ready = m_ready && !m_failed && m_player.playFrame();
  }
  bool ready() const { return m_ready; }

  // The next scroll step of 4 pixels (back to the top after 40 rows), drawn.
  bool scrollStep() {
    m_position = m_position >= 2000 ? 0 : m_position + 4;
    bool drawn = false;
    withTiles([&](velmora::PlayerToplevel& top, Atom tiles) {
      top.setPublicProperty(tiles, "verticalScrollPosition", top.core()->doubleToAtom(m_position));
      callWith(top, tiles, "drawNow");
      drawn = true;
    });
    return drawn && !m_failed && m_player.playFrame();
  }
  // The same view with its renderers made and filled again, drawn.
  bool fullRedraw() {
    bool drawn = false;
    withTiles([&](velmora::PlayerToplevel& top, Atom tiles) {
      callWith(top, tiles, "invalidateList");
      callWith(top, tiles, "drawNow");
      drawn = true;
    });
    return drawn && !m_failed && m_player.playFrame();
  }

 private:
  static velmora::ClassClosure* classNamed(velmora::PlayerToplevel& top, velmora::ScriptObject& document,
                                           const char* name) {
    return top.findClassByName(document.vtable->init->abcEnv()->domainEnv,
                               top.core()->newStringFromUtf8Z(name));
  }
  static Atom construct(velmora::PlayerToplevel& top, velmora::ScriptObject& document, const char* name) {
    return top.constructWithSignatureList(classNamed(top, document, name), "", {})->asAtom();
  }
  // Runs use as the movie's own code (its code context), inside the
  // player's heap entry; an error that escapes it ends the run.
  void withDocument(const std::function<void(velmora::PlayerToplevel&, velmora::ScriptObject&)>& use) {
    m_player.usePlayer([&](CorePlayer& corePlayer) {
      player::DisplayList* list = corePlayer.displayList();
      velmora::DisplayObject* document =
          list ? velmora::DisplayObject::ofNode(host::rootMovieNode(*list)) : nullptr;
      if (!document) return;
      auto* top = static_cast<velmora::PlayerToplevel*>(document->toplevel());
      std::optional<velmora::CodeContextScope> code;
      if (document->creationCodeContext()) code.emplace(top->core(), document->creationCodeContext());
      velmora::runProtectedEntry(
          top->core(), [&] { use(*top, *document); }, [&](velmora::Exception*) { m_failed = true; });
    });
  }
  void withTiles(const std::function<void(velmora::PlayerToplevel&, Atom)>& use) {
    withDocument([&](velmora::PlayerToplevel& top, velmora::ScriptObject& document) {
      use(top, top.getPublicProperty(document.asAtom(), "benchTiles"));
    });
  }

  host::HeadlessHostPlayer m_player;
  double m_position = 0;
  bool m_ready = false;
  bool m_failed = false;
};

TileStage& stage() {
  static TileStage* const s = new TileStage;  // kept to the process's end, as the host player's heap is
  return *s;
}

void BM_TileScrollStep(benchmark::State& state) {
  TileStage& s = stage();
  if (!s.ready()) return state.SkipWithError("the tile list was not made");
  for (auto _ : state)
    if (!s.scrollStep()) return state.SkipWithError("no frame rendered");
}

void BM_TileFullRedraw(benchmark::State& state) {
  TileStage& s = stage();
  if (!s.ready()) return state.SkipWithError("the tile list was not made");
  for (auto _ : state)
    if (!s.fullRedraw()) return state.SkipWithError("no frame rendered");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RegisterBenchmark("BM_TileScrollStep", BM_TileScrollStep)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_TileFullRedraw", BM_TileFullRedraw)->Unit(benchmark::kMicrosecond);
  bench::RatioReporter reporter(
      "A 4-pixel scroll step of a 1,000-item tile list over a full redraw of its view:",
      {{"BM_TileScrollStep", "BM_TileFullRedraw"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
}
