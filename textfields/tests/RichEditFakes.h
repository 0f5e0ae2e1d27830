// The engine record's test host: the player's side of its fields (the
// recording platform device and format, a rasterizer side on the test's
// heap, the movies) with a table of variable-bound fields that assignments
// walk, and the display host whose makeTextEditor makes a field.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "gc/tests/GCFixture.h"
#include "player/display/CombinedDisplayHost.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "textfields/ImageTag.h"
#include "textfields/RichEdit.h"
#include "textfields/RichEditImageHost.h"
#include "textfields/tests/TextFieldFakes.h"

namespace text::test {

class FieldRaster final : public render::RasterPlayer {
 public:
  bool isVersion8OrLater() const override { return version >= 8; }
  int32_t effectiveMovieVersion() const override { return version; }
  void requestQuit() override {}
  gc::FixedAlloc* edgeAllocator() override {
    return &gc::heapInstance()->fixedAllocs.allocs[gc::fixedSizeClass(sizeof(render::REdge))];
  }
  // The glyph renderer of density fills (none: their glyphs paint nothing).
  render::DensityGlyphRenderer* glyphRenderer() override { return glyphs; }
  int32_t version = 10;
  render::DensityGlyphRenderer* glyphs = nullptr;
};

// The player's side of images and links: a recording sandbox (allowing
// unless told otherwise), display objects made on the test's heap with
// their classic properties kept by index, and every call recorded.
class FakeImageHost final : public RichEditImageHost, public ImageSandbox {
 public:
  // --- ImageSandbox ---
  bool forcesMediaLoading(RichEdit*) override { return forceMedia; }
  bool allowsImageLoad(RichEdit*, std::string_view url, bool checkPolicyFile) override {
    sandboxCalls.push_back("load " + std::string(url) + (checkPolicyFile ? " policy" : ""));
    return allowLoads;
  }
  bool allowsNavigation(RichEdit*, std::string_view url, std::string_view target, bool* trusted) override {
    sandboxCalls.push_back("navigate " + std::string(url) + " " + std::string(target));
    *trusted = trust;
    return allowNavigation;
  }
  // --- RichEditImageHost ---
  ImageSandbox* sandbox() override { return this; }
  player::SObject* loadImage(RichEdit*, ImageTag* tag) override {
    calls.push_back("loader " + std::string(tag->source.c_str()));
    return make();
  }
  player::SObject* createLinkedImage(RichEdit*, ImageTag* tag) override {
    calls.push_back("class " + std::string(tag->source.c_str()));
    return knownClass ? make(symbolWidth, symbolHeight) : nullptr;
  }
  player::SObject* createImagePlaceholder(RichEdit*, const char* name, const player::SRECT& mask,
                                          int32_t) override {
    calls.push_back(std::string("clip ") + name);
    masks.push_back(mask);
    return make();
  }
  void textLinkEvent(RichEdit*, std::string_view text) override { linkEvents.emplace_back(text); }
  void navigate(RichEdit*, std::string_view url, std::string_view target, bool trusted) override {
    navigations.push_back(std::string(url) + "|" + std::string(target) + (trusted ? "|trusted" : ""));
  }
  player::SObject* placeClassicImage(RichEdit*, ImageTag* tag, int32_t depth) override {
    calls.push_back("place " + std::string(tag->source.c_str()) + " " + std::to_string(depth));
    return tag->isMedia || knownClass ? make(symbolWidth, symbolHeight) : nullptr;
  }
  void queueClassicImageLoad(RichEdit*, player::SObject*, ImageTag* tag) override {
    calls.push_back("queue " + std::string(tag->source.c_str()));
  }
  double imageProperty(player::SObject* object, ImageProperty property) override {
    return properties[object][property];
  }
  void setImageProperty(player::SObject* object, ImageProperty property, double value) override {
    properties[object][property] = value;
    if (property == kImageY) ++placements[object];
  }
  void setImageName(player::SObject* object, const char* name) override { names[object] = name; }
  void linkImageMask(player::SObject* image, player::SObject* clipper) override { maskOf[image] = clipper; }
  void removeImageChild(RichEdit*, player::SObject* object) override { removed.push_back(object); }

  // A display object of the size (its classic width and height).
  player::SObject* make(double width = 0, double height = 0) {
    auto* object = new (heap) player::SObject();
    made.push_back(object);
    properties[object][kImageWidth] = width;
    properties[object][kImageHeight] = height;
    return object;
  }

  bool forceMedia = false, allowLoads = true, allowNavigation = true, trust = false, knownClass = true;
  double symbolWidth = 30, symbolHeight = 20;
  std::vector<std::string> sandboxCalls, calls, linkEvents, navigations;
  std::vector<player::SRECT> masks;
  std::vector<player::SObject*> made, removed;
  std::map<player::SObject*, std::map<int32_t, double>> properties;
  std::map<player::SObject*, int32_t> placements;
  std::map<player::SObject*, std::string> names;
  std::map<player::SObject*, player::SObject*> maskOf;
  gc::GC* heap = nullptr;
};

class FieldHost final : public player::CombinedDisplayHost, public RichEditHost {
 public:
  // --- DisplayRoles ---
  RichEdit* makeTextEditor(player::SObject* object) override { return RichEdit::create(object, this); }
  bool editorResize(RichEdit* editor, bool height, int32_t twips) override {
    return editor->resize(height, twips);
  }
  void editorAutoSizeBounds(RichEdit* editor, player::SRECT* out) override { *out = editor->applyAutoSize(); }
  // A timeline of a display object is a movie: its version.
  int32_t timelineMovieVersion(player::ScriptThread* timeline) override {
    return static_cast<player::ScriptPlayer*>(timeline)->version;
  }
  // Every object's drawing context (none unless a test gives one).
  render::RasterContext* targetRasterContext(player::SubDisp*) override { return context; }
  render::RasterContext* context = nullptr;

  // --- RichEditHost ---
  std::unique_ptr<EDevice> makeDevice() override { return std::make_unique<ZVEDevice>(); }
  std::unique_ptr<ECharFormat> makeCharFormat() override { return std::make_unique<ZVECharFormat>(); }
  render::RasterPlayer* rasterPlayer() override { return &raster; }
  // Targets and colours that objects outside a display list make go back
  // as a display list's would.
  void retainTarget(player::SubDisp* target) override { target->addRef(); }
  void releaseTarget(player::SubDisp* target) override { target->release(); }
  void freeColorChain(player::DisplayList*, render::RColor* colors) override {
    while (colors) delete std::exchange(colors, colors->next);
  }
  player::ScriptThread* fieldTimeline(player::SObject*) override { return timeline; }
  player::ScriptPlayer* loadedMovie(int32_t index) override { return index == 0 ? movie : nullptr; }
  void requestQuit() override { ++quits; }
  bool resolveVariablePath(player::SObject*, const char* name, player::PlumoString* path) override {
    if (!resolves) return false;
    path->replaceText(("_level0." + std::string(name)).c_str());
    return true;
  }
  void addBoundField(const char* path, RichEdit* field) override {
    RichEdit*& first = table[path];
    field->binding().setNextSameVariable(first);
    first = field;
  }
  void removeBoundField(RichEdit* field) override {
    auto entry = table.find(field->binding().path().c_str());
    if (entry == table.end()) return;
    if (entry->second == field) {
      entry->second = field->binding().nextSameVariable();
    } else {
      for (RichEdit* before = entry->second; before; before = before->binding().nextSameVariable()) {
        if (before->binding().nextSameVariable() != field) continue;
        before->binding().setNextSameVariable(field->binding().nextSameVariable());
        break;
      }
    }
    if (!entry->second) table.erase(entry);
  }

  // --- RichEditHost: script events, clipboard and overwrite mode ---
  bool isScriptLayer(player::SObject*) override { return scriptLayer; }
  bool hasScriptObject(player::SObject*) override { return scriptObject; }
  bool dispatchTextInput(player::SObject*, std::string_view text) override {
    inputs.emplace_back(text);
    return cancelInput;
  }
  void dispatchTextChange(player::SObject*) override { ++textChanges; }
  void dispatchScroll(player::SObject*) override { ++scrollEvents; }
  void queueClassicScroll(player::SObject*) override { ++classicScrolls; }
  bool overwriteMode() override { return overwrite; }
  void setOverwriteMode(bool on) override { overwrite = on; }
  std::string clipboardText(int32_t) override { return clipboard; }
  void clearClipboard() override { clipboard.clear(); }
  void setClipboardText(std::string_view text) override { clipboard = text; }
  // The movie's security context, entered for one parse: its scope
  // records that it is current.
  class SecurityScope final : public RichEditSecurityScope {
   public:
    explicit SecurityScope(bool* current) : m_current(current) { *m_current = true; }
    ~SecurityScope() override { *m_current = false; }

   private:
    bool* m_current;
  };
  std::unique_ptr<RichEditSecurityScope> enterMovieSecurityContext(RichEdit*) override {
    ++securityScopes;
    return std::make_unique<SecurityScope>(&inSecurityScope);
  }
  bool currentSandboxIsApplicationOrRuntime() override {
    sandboxAskedInScope = inSecurityScope;
    return applicationSandbox;
  }

  // The pointer: the fake clock, the button, and the links activated.
  int32_t clockMilliseconds() override { return clock; }
  bool mouseButtonDown() override { return buttonDown; }

  // The native text-input view: the focused field, stage bounds moved by
  // (10, 20), the frames it was moved to.
  bool isFocusedTextField(RichEdit* field) override { return field == focused; }
  bool hasNativeTextInput() override { return nativeInput; }
  player::SRECT toStage(RichEdit*, const player::SRECT& r) override {
    return {r.xmin + 10, r.xmax + 10, r.ymin + 20, r.ymax + 20};
  }
  void moveNativeTextInput(const player::SRECT& r) override { nativeFrames.push_back(r); }

  // The input-method editor: what it was told, in order.
  bool hasInputMethod() override { return inputMethod; }
  bool inputMethodComposing() override { return composing; }
  void inputMethodPress() override { inputMethodCalls.push_back("press"); }
  void cancelComposition() override { inputMethodCalls.push_back("cancel"); }
  void setCompositionSelection(int32_t start, int32_t length) override {
    inputMethodCalls.push_back("select " + std::to_string(start) + " " + std::to_string(length));
  }
  void setInputMethodLegacyMovie(bool legacy) override {
    inputMethodCalls.push_back(legacy ? "legacy" : "modern");
  }
  void activateInputMethod(bool active) override { inputMethodCalls.push_back(active ? "on" : "off"); }

  // The variables: values by path (a missing entry has no value), the
  // texts written, and the focus a display list saved.
  bool readVariableText(RichEdit*, const char* path, player::PlumoString* out) override {
    ++variableReads;
    if (failRead) throw std::runtime_error("read failed");
    auto value = variables.find(path);
    if (value == variables.end()) return false;
    out->replaceText(value->second.c_str());
    return true;
  }
  void writeVariableText(RichEdit*, const char* path, const char* text) override {
    variables[path] = text;
    writes.push_back(std::string(path) + "=" + text);
  }
  const SavedFieldFocus* savedFocus(RichEdit*) override { return saved ? &*saved : nullptr; }
  void takeFocus(RichEdit* field) override { focusTaker = field; }
  RichEditImageHost* imageHost() override { return &images; }

  // An assignment to the variable of the path reaches its fields.
  void assign(const std::string& path) {
    auto entry = table.find(path);
    if (entry == table.end()) return;
    for (RichEdit* field = entry->second; field; field = field->binding().nextSameVariable())
      ++received[field];
  }

  FieldRaster raster;
  player::ScriptThread* timeline = nullptr;
  player::ScriptPlayer* movie = nullptr;
  bool resolves = true;
  int32_t quits = 0;
  std::map<std::string, RichEdit*> table;
  std::map<RichEdit*, int> received;
  bool scriptLayer = false, scriptObject = false, cancelInput = false, overwrite = false;
  bool applicationSandbox = false, inSecurityScope = false, sandboxAskedInScope = false;
  int32_t securityScopes = 0;
  std::vector<std::string> inputs;
  int32_t textChanges = 0, scrollEvents = 0, classicScrolls = 0;
  std::string clipboard;
  int32_t clock = 0;
  bool buttonDown = false;
  FakeImageHost images;
  std::vector<std::string>& links = images.navigations;
  std::map<std::string, std::string> variables;
  std::vector<std::string> writes;
  int32_t variableReads = 0;
  bool failRead = false;
  std::optional<SavedFieldFocus> saved;
  RichEdit* focusTaker = nullptr;
  RichEdit* focused = nullptr;
  bool nativeInput = false;
  std::vector<player::SRECT> nativeFrames;
  bool inputMethod = false, composing = false;
  std::vector<std::string> inputMethodCalls;
};

// A heap whose owner is the field host (collection off: the test holds its
// objects where marking cannot see them).
class FieldTest : public gc::test::GCTest {
 protected:
  FieldTest() { mode = gc::kGCModeIncremental; }
  void SetUp() override {
    GCTest::SetUp();
    gc->setOwner(&host);
    host.makeDefaultProps(gc);
    host.images.heap = gc;
  }
  void TearDown() override {
    host.dropDefaultProps();
    GCTest::TearDown();
  }

  // A measuring field with the default format.
  RichEdit* measuring(player::ScriptPlayer* movie = nullptr) {
    ZVECharFormat format;
    return RichEdit::createMeasuring(gc, &host, movie, format);
  }

  FieldHost host;
};

// Lines of a field from text: each line's characters with format indexes 0.
inline void setLines(RichEdit* field, const std::vector<std::u16string>& texts) {
  field->deleteLines(0, field->lineCount() - 1);
  for (const std::u16string& text : texts) {
    field->insertLine(field->lineCount());
    const std::vector<EChar> chars = charsOf(text);
    field->text().line(field->lineCount() - 1).insertChars(0, chars.data(), int32_t(chars.size()), false);
  }
}

// A character outside the basic plane: two code units, one character.
inline const std::u16string kEmoji = u"\U0001F600";
// The phases of a pointer event as the field takes them.
constexpr int32_t kPress = 0, kMove = 1, kRelease = 2, kIgnored = 3;

}  // namespace text::test
