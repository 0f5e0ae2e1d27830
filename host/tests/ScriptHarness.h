// The harness of the tests that run a fixture block's compiled code in a
// played movie: the tests' headless player with the block's stub
// descriptor, the movie played as local, remote or application content
// (its URL decides its security context and sandbox), the virtual clock
// under the player's intervals (advanceTime), frame stepping with each
// frame held against a reference drawing (the actual, expected and diff
// PNGs written on failure), the trace the player writes (its console) and
// the document's event log. Script values are reached by name inside the
// player's heap entry: classes by qualified name ("a.b.C" or "a.b::C"),
// construction, calls, gets and sets, and the class and id of an error
// thrown.
//
// Invariant: atoms a test reads are used only inside the `script` call
// that read them; between calls the collector may move on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/tests/BodyRef.h"
#include "host/tests/HeadlessPlayer.h"
#include "player/testsupport/TestCanvas.h"
#include "vm/core/values/Atom.h"

namespace coreplayer {
class WindowPlatform;
}
namespace gc {
class GCClock;
}
namespace velmora {
class AvmCore;
class PlayerToplevel;
struct AotAbcDescriptor;
}  // namespace velmora

namespace player::test {

enum class Content { kLocal, kRemote, kApplication };

// The URL a movie of that kind is played from.
const char* contentUrl(Content content);

// Script access inside the player's heap entry, over the document's top level.
class ScriptAccess {
 public:
  using Atom = velmora::Atom;
  ScriptAccess(CorePlayer& player, velmora::PlayerToplevel* top, Atom document)
      : m_player(player), m_top(top), m_document(document) {}

  CorePlayer& player() const { return m_player; }
  Atom document() const { return m_document; }
  // The class of the qualified name; ReferenceError #1065 when none.
  Atom classNamed(const char* qualifiedName);
  Atom construct(const char* qualifiedName, std::initializer_list<Atom> arguments = {});
  Atom call(Atom object, const char* name, std::initializer_list<Atom> arguments = {});
  Atom get(Atom object, const char* name);
  void set(Atom object, const char* name, Atom value);

  // The class name, error id and message of what fn threw ("" and 0 when
  // it returned; the value's text and -1 for a thrown non-error).
  struct Thrown {
    std::string errorClass;
    int32_t id = 0;
    std::string message;
  };
  Thrown thrown(base::test::BodyRef fn);

  Atom string(const char* text);
  Atom number(double value);
  std::string text(Atom value);
  velmora::PlayerToplevel* toplevel() const { return m_top; }

 private:
  velmora::AvmCore* core() const;

  CorePlayer& m_player;
  velmora::PlayerToplevel* m_top;
  Atom m_document;
};

// Runs use with script access, inside the player's heap entry (a
// usePlayer call), as code of the document's movie; an error that escapes
// use fails the test. False when there is no document yet.
bool runAsDocumentCode(CorePlayer& core, const std::function<void(ScriptAccess&)>& use);

// A block's descriptor whose methods given count their runs: their entry
// adapters pass through a counting one (the functions stay, so the core
// binds them as compiled). The methods share one C++ type, as frame
// scripts do. One counting block runs at a time.
class CountingBlock {
 public:
  CountingBlock(const velmora::AotAbcDescriptor& block, std::span<const uint32_t> methods);
  ~CountingBlock();
  CountingBlock(const CountingBlock&) = delete;
  CountingBlock& operator=(const CountingBlock&) = delete;

  const velmora::AotAbcDescriptor* descriptor() const;
  int32_t runs() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> m_parts;
};

// How a harness plays beside its content and URL: on the frame clock's
// thread in real time rather than the virtual clock, with the mix's sound
// written to a WAV file, and with the blocks the movie's later stubs name
// (a fixture block whose classes extend the block given).
struct HarnessPlay {
  Content content = Content::kLocal;
  const char* movieUrl = nullptr;
  bool realtime = false;
  std::string soundOut;  // empty: the null sink
  std::vector<const velmora::AotAbcDescriptor*> moreBlocks;
  host::RuntimeCallout* runtime = nullptr;  // none: the core's own answers
};

class ScriptHarness {
 public:
  // Loads the movie with the block's stub descriptor, played as content;
  // application content has the descriptor namespace given (null: this
  // runtime's own, of version 2.0). A movie URL given replaces the
  // content's own (a loopback server's, so the movie's loads go there); the
  // application natives ask the window platform given (null: the shell's);
  // the player's files are those given (null: a scratch container).
  ScriptHarness(const velmora::AotAbcDescriptor* block, std::span<const uint8_t> movie,
                Content content = Content::kLocal, const char* applicationNamespace = nullptr,
                const char* movieUrl = nullptr, coreplayer::WindowPlatform* windows = nullptr,
                const host::ApplicationFiles* files = nullptr);
  ScriptHarness(const velmora::AotAbcDescriptor* block, std::span<const uint8_t> movie,
                const HarnessPlay& play);
  // The movie played with the counting block's descriptor, whose runs
  // frameScriptRuns reports; the collector reads the heap clock given
  // (null: the monotonic clock).
  ScriptHarness(const CountingBlock& block, std::span<const uint8_t> movie, Content content = Content::kLocal,
                gc::GCClock* heapClock = nullptr);
  ~ScriptHarness();
  ScriptHarness(const ScriptHarness&) = delete;
  ScriptHarness& operator=(const ScriptHarness&) = delete;

  bool loaded() const { return m_loaded; }
  // Plays frames until the given number more are rendered.
  bool step(int32_t frames = 1);
  // A press and a release at the stage pixel, then one frame rendered.
  bool tap(int32_t x, int32_t y);
  // The runs of the counting block's methods so far (0 without one).
  int32_t frameScriptRuns() const { return m_counting ? m_counting->runs() : 0; }
  // Full collections, passes of them, outside the heap entry: no stack is
  // scanned, so what only a test's C++ locals hold may go.
  void collect(int32_t passes);
  // Moves the virtual clock the intervals run on, without a tick.
  void advanceTime(double milliseconds) { player.advanceTime(milliseconds); }

  // The last rendered frame's pixels.
  TestCanvas frame() const;
  // Holds the last frame against the reference within limit a channel;
  // on failure NAME-actual.png, NAME-expected.png and NAME-diff.png go to
  // the test's temporary folder, whose path the result's diffPath names.
  ImageComparison compareFrame(const TestCanvas& expected, const std::string& name, int32_t limit) const;

  // Runs use with script access inside the heap entry, as code of the
  // document's movie (nothing before the document exists); an error that
  // escapes use fails the test. False when it could not run.
  bool script(const std::function<void(ScriptAccess&)>& use);
  // The document's event log: the lines of its String property "log".
  std::vector<std::string> eventLog();
  // What the player wrote to its trace so far.
  std::string trace();

  HeadlessPlayer player;

 private:
  void start(const velmora::AotAbcDescriptor* block, std::span<const uint8_t> movie, Content content,
             const char* applicationNamespace, const char* movieUrl, coreplayer::WindowPlatform* windows,
             const host::ApplicationFiles* files);

  FILE* m_trace = nullptr;
  std::vector<const velmora::AotAbcDescriptor*> m_moreBlocks;
  bool m_loaded = false;
  const CountingBlock* m_counting = nullptr;
};

// rsvg-convert's drawing of the SVG text at the size, as canvas words;
// empty when the tool or the PNG failed.
TestCanvas rsvgDrawing(const std::string& svg, int32_t width, int32_t height, const std::string& name);

}  // namespace player::test
