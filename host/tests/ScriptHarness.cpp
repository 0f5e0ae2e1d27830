// The harness of the tests that run compiled code in a played movie (see
// the header).
#include "host/tests/ScriptHarness.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "base/tests/ExternalTool.h"
#include "gc/collector/GC.h"
#include "host/shell/ZVAppDescriptor.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/DisplayObjectClasses.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "render/raster/Canvas.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotAbcDescriptor.h"
#include "vm/builtins/ErrorClass.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/strings/Utf8Text.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"

namespace player::test {

using velmora::Atom;

// The switch returns for each of the three enumerators, so the empty string after it is reached
// only by a value outside the enum. start() asks for this URL only when it was given no movie URL.
const char* contentUrl(Content content) {
  switch (content) {
    case Content::kLocal:
      return "file:///fixtures/movie.swf";
    case Content::kRemote:
      return "http://fixtures.plumo.invalid/movie.swf";
    case Content::kApplication:
      return "app:/movie.swf";
  }
  return "";
}

// ---- script access ----

namespace {

// The signature of n atoms ("aaa").
std::string atomLetters(size_t count) { return std::string(count, 'a'); }

// Wraps each atom as an AtomArgument in the given order. Callers take the signature letters from
// this list's size, so two arguments always go with "aa" and none with an empty signature.
std::vector<velmora::SignatureArgument> atomList(std::initializer_list<Atom> atoms) {
  std::vector<velmora::SignatureArgument> list;
  for (const Atom atom : atoms) list.push_back(velmora::AtomArgument{atom});
  return list;
}

}  // namespace

velmora::AvmCore* ScriptAccess::core() const { return m_top->core(); }

// The lookup runs in the domain of the code that defines the document's class, reached through its
// vtable's init method, so names resolve as that code would see them.
Atom ScriptAccess::classNamed(const char* qualifiedName) {
  auto* document = static_cast<velmora::ScriptObject*>(velmora::atomPtr(m_document));
  velmora::DomainEnv* domain = document->vtable->init->abcEnv()->domainEnv;
  return m_top->findClassByName(domain, core()->newStringFromUtf8Z(qualifiedName))->asAtom();
}

// The class is looked up by name on every call. A null result from the construction becomes the
// null object atom, so callers get an atom either way.
Atom ScriptAccess::construct(const char* qualifiedName, std::initializer_list<Atom> arguments) {
  auto* cls = static_cast<velmora::ClassClosure*>(velmora::atomPtr(classNamed(qualifiedName)));
  const auto list = atomList(arguments);
  velmora::ScriptObject* made = m_top->constructWithSignatureList(cls, atomLetters(list.size()), list);
  return made ? made->asAtom() : velmora::kNullObjectAtom;
}

Atom ScriptAccess::call(Atom object, const char* name, std::initializer_list<Atom> arguments) {
  const auto list = atomList(arguments);
  return m_top->callMethodWithSignatureList(object, name, atomLetters(list.size()), list);
}

Atom ScriptAccess::get(Atom object, const char* name) { return m_top->getPublicProperty(object, name); }

void ScriptAccess::set(Atom object, const char* name, Atom value) {
  m_top->setPublicProperty(object, name, value);
}

// The handler fills the result only when fn throws. When fn returns, the defaults of Thrown stay:
// empty strings and id 0.
ScriptAccess::Thrown ScriptAccess::thrown(base::test::BodyRef fn) {
  Thrown result;
  velmora::runProtectedEntry(core(), fn, [&](velmora::Exception* e) {
    const Atom value = e->value();
    // The order matters: the atom is read as a ScriptObject pointer only once it is known to be an
    // object and not null. A thrown string, number or null, or an object that is not an
    // ErrorObject, takes this branch and reports its text with id -1.
    if (!velmora::atomIsObject(value) || velmora::atomIsNull(value) ||
        !dynamic_cast<velmora::errors::ErrorObject*>(
            static_cast<velmora::ScriptObject*>(velmora::atomPtr(value)))) {
      result = {text(value), -1, ""};
      return;
    }
    auto* error = static_cast<velmora::errors::ErrorObject*>(velmora::atomPtr(value));
    // The name comes from the traits of the object thrown, so a subclass of Error reports its own
    // class. The message is read as a public property, as script would read it.
    result = {velmora::toUtf8String(error->traits()->name()), error->errorID(), text(get(value, "message"))};
  });
  return result;
}

Atom ScriptAccess::string(const char* text) { return core()->newStringFromUtf8Z(text)->asAtom(); }

Atom ScriptAccess::number(double value) { return core()->doubleToAtom(value); }

std::string ScriptAccess::text(Atom value) {
  return velmora::toUtf8String(velmora::atomToString(core(), value));
}

// ---- the counting block ----

namespace {

// An entry adapter is a plain function that is passed no state of its own, so the real adapter and
// the count live in one static shared by the whole process.
struct Counted {
  velmora::AotEntryAdapter adapter = nullptr;
  int32_t runs = 0;
};
Counted& counted() {
  static Counted state;
  return state;
}

velmora::AotWord countingAdapter(velmora::AotFunction function, const velmora::AotWord* block) {
  if (block) ++counted().runs;  // a null block asks the adapter's result kind
  return counted().adapter(function, block);
}

}  // namespace

// Holds the descriptor copy together with the tables it points into. The descriptor keeps raw
// pointers to the vectors' storage, so the vectors must not grow once those pointers are set.
struct CountingBlock::Parts {
  velmora::AotAbcDescriptor descriptor;
  std::vector<velmora::AotMethodEntry> entries;
  std::vector<void*> scriptCells, activationCells;
};

CountingBlock::CountingBlock(const velmora::AotAbcDescriptor& block, std::span<const uint32_t> methods)
    : m_parts(std::make_unique<Parts>(Parts{block, {}, {}, {}})) {
  Parts& p = *m_parts;
  // The entries are copied before any is changed, so the fixture block's own table keeps its
  // adapters and can still be played uncounted.
  p.entries.assign(block.methodTable.entries, block.methodTable.entries + block.methodTable.count);
  // Making a CountingBlock sets the shared count back to 0 and forgets the previous adapter, which
  // also resets what an earlier block's runs() reports.
  counted() = {};
  for (const uint32_t method : methods) {
    velmora::AotMethodEntry& entry = p.entries.at(method);
    // Only one real adapter is remembered, and countingAdapter forwards every counted method to
    // it, so all of them must share it. Give each method number once: a second visit would find
    // countingAdapter already in the entry.
    if (counted().adapter && entry.adapter != counted().adapter)
      ADD_FAILURE() << "method #" << method << " has another C++ type than the others counted";
    counted().adapter = entry.adapter;
    entry.adapter = &countingAdapter;
  }
  p.descriptor.methodTable.entries = p.entries.data();
  // The cells the core fills are the copy's own.
  p.scriptCells.assign(block.scriptCount, nullptr);
  p.activationCells.assign(block.methodTable.count, nullptr);
  // The pointers are taken after the assigns, because assigning may move a vector's storage.
  p.descriptor.scriptCells = p.scriptCells.data();
  p.descriptor.activationCells = p.activationCells.data();
}

CountingBlock::~CountingBlock() = default;

// The pointer is into this object's parts, so the CountingBlock must outlive every player that
// uses it.
const velmora::AotAbcDescriptor* CountingBlock::descriptor() const { return &m_parts->descriptor; }

int32_t CountingBlock::runs() const { return counted().runs; }

// ---- the harness ----

ScriptHarness::ScriptHarness(const velmora::AotAbcDescriptor* block, std::span<const uint8_t> movie,
                             Content content, const char* applicationNamespace, const char* movieUrl,
                             coreplayer::WindowPlatform* windows, const host::ApplicationFiles* files) {
  start(block, movie, content, applicationNamespace, movieUrl, windows, files);
}

ScriptHarness::ScriptHarness(const velmora::AotAbcDescriptor* block, std::span<const uint8_t> movie,
                             const HarnessPlay& play)
    : player(play.realtime) {
  if (!play.soundOut.empty()) {
    EXPECT_TRUE(player.playSoundInto(play.soundOut)) << play.soundOut;
  }
  // The blocks must be stored before start(), which hands them to the player ahead of loading.
  m_moreBlocks = play.moreBlocks;
  if (play.runtime) player.setRuntimeCallout(play.runtime);
  start(block, movie, play.content, nullptr, play.movieUrl, nullptr, nullptr);
}

// Shared by all the constructors. The stubs, files, windows, trace, URL and namespace are set
// first, so they are in place when the movie loads.
void ScriptHarness::start(const velmora::AotAbcDescriptor* block, std::span<const uint8_t> movie,
                          Content content, const char* applicationNamespace, const char* movieUrl,
                          coreplayer::WindowPlatform* windows, const host::ApplicationFiles* files) {
  player.setStubDescriptor(block);
  for (const velmora::AotAbcDescriptor* more : m_moreBlocks) player.addStubDescriptor(more);
  if (files) player.setApplicationFiles(*files);
  if (windows) player.setWindowPlatform(windows);
  player.setTraceLog(m_trace = std::tmpfile());
  player.setMovieUrl(movieUrl ? movieUrl : contentUrl(content));
  if (content == Content::kApplication)
    player.setApplicationNamespace(applicationNamespace ? applicationNamespace : shell::kDefaultNamespaceURI);
  std::string error;
  m_loaded = player.load(movie, &error);
  EXPECT_TRUE(m_loaded) << error;
  // The script world is made here, before the first frame is played, and only for a loaded movie
  // that has a block. With a null block the movie is played without this step.
  if (m_loaded && block) {
    EXPECT_TRUE(player.makeScriptWorldBeforePlay());
  }
}

ScriptHarness::ScriptHarness(const CountingBlock& block, std::span<const uint8_t> movie, Content content,
                             gc::GCClock* heapClock) {
  // The clock is set before start(), so it is in place before anything is loaded.
  player.setHeapClock(heapClock);
  start(block.descriptor(), movie, content, nullptr, nullptr, nullptr, nullptr);
  // The block is borrowed, not copied. Runs made during start() are counted too, since the adapter
  // counts into the shared state.
  m_counting = &block;
}

ScriptHarness::~ScriptHarness() {
  if (m_trace) std::fclose(m_trace);
}

// Stops at the first frame that fails to play. Asking for 0 frames returns true even when the
// movie did not load.
bool ScriptHarness::step(int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) {
    if (!m_loaded || !player.playFrame()) return false;
  }
  return true;
}

bool ScriptHarness::tap(int32_t x, int32_t y) {
  if (!m_loaded) return false;
  // Mouse input is in twips, 20 to a pixel, so a tap at pixel (15, 4) is sent as (300, 80).
  player.mouseInput(player::MouseEventKind::kPress, x * 20, y * 20);
  player.mouseInput(player::MouseEventKind::kRelease, x * 20, y * 20);
  return step();
}

void ScriptHarness::collect(int32_t passes) {
  player.usePlayer([&](CorePlayer& core) {
    for (int32_t i = 0; i < passes; ++i) core.collector()->collect(false);
  });
}

TestCanvas ScriptHarness::frame() const {
  render::Canvas* canvas = player.frame();
  if (!canvas) return TestCanvas(0, 0);
  TestCanvas out(player.width(), player.height());
  for (int32_t y = 0; y < out.height; ++y) {
    // Rows are found by the canvas's byte stride, as a row may be longer than its visible pixels.
    const auto* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(canvas->getBits()) +
                                                        y * canvas->getRowBytes());
    for (int32_t x = 0; x < out.width; ++x) out.at(x, y) = row[x];
  }
  return out;
}

ImageComparison ScriptHarness::compareFrame(const TestCanvas& expected, const std::string& name,
                                            int32_t limit) const {
  return compareImages(frame(), expected, CompareMode::kTolerance, limit, testing::TempDir(), name);
}

bool runAsDocumentCode(CorePlayer& core, const std::function<void(ScriptAccess&)>& use) {
  velmora::DisplayObject* document = velmora::DisplayObject::ofNode(host::rootMovieNode(*core.displayList()));
  if (!document) return false;
  auto* top = static_cast<velmora::PlayerToplevel*>(document->toplevel());
  ScriptAccess access(core, top, document->asAtom());
  // The test's calls run as the movie's own code, and what escapes them
  // fails the test instead of reaching no frame.
  std::optional<velmora::CodeContextScope> code;
  // The scope lives in an optional because a document may have no creation context. It lasts until
  // the function returns, so it also covers the error handler.
  if (document->creationCodeContext()) code.emplace(top->core(), document->creationCodeContext());
  velmora::runProtectedEntry(
      top->core(), [&] { use(access); },
      [&](velmora::Exception* e) { ADD_FAILURE() << "the script threw " << access.text(e->value()); });
  // True means that use was started. An error that escaped it has already been recorded as a test
  // failure and does not change the result.
  return true;
}

bool ScriptHarness::script(const std::function<void(ScriptAccess&)>& use) {
  bool ran = false;
  player.usePlayer([&](CorePlayer& core) { ran = runAsDocumentCode(core, use); });
  return ran;
}

std::vector<std::string> ScriptHarness::eventLog() {
  std::string log;
  script([&](ScriptAccess& s) {
    const Atom value = s.get(s.document(), "log");
    // The text is copied into a C++ string inside the script call, so no atom is kept past it. A
    // null or undefined log gives no lines.
    if (!velmora::atomIsNullOrUndefined(value)) log = s.text(value);
  });
  std::vector<std::string> lines;
  // A newline ends a line rather than starting another: "a\nb\n" gives "a" and "b", because start
  // reaches 4, the size, and the loop ends. An empty line in the middle is kept.
  for (size_t start = 0; start < log.size();) {
    const size_t end = log.find('\n', start);
    lines.push_back(log.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string ScriptHarness::trace() {
  if (!m_trace) return "";
  std::fflush(m_trace);
  std::rewind(m_trace);
  std::string text;
  // Reading up to the end of the file leaves the position there, so what the player writes next is
  // appended and a later call returns the whole trace again.
  for (int c; (c = std::fgetc(m_trace)) != EOF;) text += char(c);
  return text;
}

TestCanvas rsvgDrawing(const std::string& svg, int32_t width, int32_t height, const std::string& name) {
  const std::string stem = base::test::scratchPath(name);
  // The stream is a temporary, closed at the end of this statement, so the SVG is fully written
  // before the converter reads it.
  std::ofstream(stem + ".svg") << svg;
  const std::string command = std::string(PLUMO_RSVG_CONVERT) + " " + stem + ".svg -o " + stem + ".png";
  if (std::system(command.c_str()) != 0) return TestCanvas(0, 0);
  cairo_surface_t* surface = cairo_image_surface_create_from_png((stem + ".png").c_str());
  TestCanvas out(0, 0);
  // A picture of another size is refused, and the result stays 0 x 0. Cairo returns an error
  // surface rather than null when the PNG cannot be read, so the status is checked first and the
  // destroy below holds in every case.
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
      cairo_image_surface_get_width(surface) == width && cairo_image_surface_get_height(surface) == height) {
    cairo_surface_flush(surface);
    out = TestCanvas(width, height);
    const auto* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int32_t y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
      for (int32_t x = 0; x < width; ++x) out.at(x, y) = row[x];
    }
  }
  cairo_surface_destroy(surface);
  return out;
}

}  // namespace player::test
