// getTextExtent of the classic TextFormat (see the header): the scratch
// format, the two measurements by version, and the result object.
#include "textfields/ClassicTextExtent.h"

#include <cmath>
#include <memory>
#include <string>

#include "player/core/PlayerMovies.h"
#include "classic/calls/ClassicCalls.h"
#include "classic/natives/ClassicDisplay.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/NativeConversions.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/StringRep16.h"
#include "player/display/DisplayRoles.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/FontDefinitions.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "textfields/ClassicTextField.h"
#include "textfields/ClassicTextFormat.h"
#include "textfields/ClassicTextSide.h"
#include "textfields/ECharFormat.h"
#include "textfields/RichEdit.h"
#include "textfields/TextFormatRecord.h"

namespace text {

namespace {

using classic::ClassicNativeCall;
using classic::ScriptAtom;

// The measuring field's box: 100 pixels high.
constexpr int32_t kMeasureBoxHeight = 2000;

// The zeros are the answer whenever a measurement cannot be made. The detached path fills in width
// and height only.
struct TextExtentMetrics {
  double width = 0, height = 0, ascent = 0, descent = 0;
};

// The temporary field on the calling timeline: whatever stands at its
// depth goes when the scope ends, however it ends.
class TextExtentField {
 public:
  // Nothing is placed here. The scope is opened before the field is placed, so the destructor
  // covers a placement that fails halfway as well as one that succeeds.
  TextExtentField(player::DisplayList& list, player::SObject* parent) : m_list(list), m_parent(parent) {}
  // Removal goes by parent and depth, not by a pointer to the placed object, so the scope needs no
  // word of whether placement worked.
  ~TextExtentField() { m_list.removeObjectAtDepth(m_parent, kTextExtentDepth); }
  TextExtentField(const TextExtentField&) = delete;
  TextExtentField& operator=(const TextExtentField&) = delete;

 private:
  player::DisplayList& m_list;
  player::SObject* m_parent;
};

// Versions 6 and below: the movie's detached measuring field.
TextExtentMetrics measureDetached(ClassicNativeCall& call, ClassicTextSide& side, const ECharFormat& format,
                                  const std::string& text) {
  TextExtentMetrics out;
  const classic::ClassicDisplay* display = side.display();
  RichEditHost* host = side.fieldHost();
  if (!display || !host) return out;
  // A call without a timeline, or with one that has no movie, measures in the root movie.
  player::ScriptPlayer* movie = call.timeline ? call.timeline->movie() : nullptr;
  if (!movie) movie = display->rootMovie();
  if (!movie) return out;
  RichEdit* field = RichEdit::createMeasuring(display->collector, host, movie, format);
  if (!field) return out;
  field->setText(text, false);
  // The field's numbers are taken as they come, without the twips conversion that measurePlaced
  // applies to its own.
  out.width = field->textWidth();
  out.height = field->textHeight();
  return out;
}

// Whether the format's font is one of the root movie's embedded fonts:
// an exported character of that name, or a font character of the name and
// style with outlines.
bool usesEmbeddedFont(const classic::ClassicDisplay& display, const ECharFormat& format) {
  player::ScriptPlayer* root = display.rootMovie();
  const char* name = format.fontNameUtf8.c_str();
  if (!root || !name || !*name) return false;
  // An exported character of the name is enough whatever its style; the bold and italic bits count
  // only in the font search below.
  if (root->findExportedCharacter(name)) return true;
  const uint32_t style = format.flags & (kFormatBold | kFormatItalic);
  const player::CharacterDefinition* font = player::findFontCharacter(root, name, style, false, false);
  // A font character without glyphs has no outlines to measure with, so it does not count as
  // embedded.
  return font && font->kind == player::kFontCharacter && font->kindData.font.glyphCount > 0;
}

// Versions 7 and above: a real field placed on the calling timeline.
TextExtentMetrics measurePlaced(ClassicNativeCall& call, const TextFormatRecord& record,
                                ClassicTextSide& side, const ECharFormat& format, const std::string& text,
                                int32_t width, int32_t version) {
  // The order matters: place the field, choose outlines or device text, set the box, apply the
  // format, set the text, and only then read the sizes, which depend on all of these.
  TextExtentMetrics out;
  if (!side.display()) return out;
  const classic::ClassicDisplay& display = *side.display();
  player::ScriptThread* timeline = call.timeline;
  player::SObject* parent = timeline ? display.movies.timelineObject(timeline) : nullptr;
  player::DisplayList* list = display.displayList();
  if (!parent || !list) return out;
  // A width of zero or less means no wrapping. The box is then 1 pixel (20 twips) wide, and word
  // wrap stays off further down, so the text is not broken at that edge. A width of 100 gives a
  // box of 2000 twips with word wrap on.
  const int32_t box = std::max(width, 0);
  const int32_t boxWidth = box != 0 ? box : 1;
  TextExtentField scope(*list, parent);
  player::SObject* placed = placeScriptField(display, timeline, parent, kTextExtentDepth,
                                             display.naming.makeNameAtom("tempMetrics"), false);
  RichEdit* field = placed ? placed->props().textEditor : nullptr;
  if (!field) return out;
  if (usesEmbeddedFont(display, format)) field->addFlags(kEditUseOutlines);
  field->applyAutoSize();
  // The product is formed in double and saturated, because a large width overflows 32 bits:
  // 200000000 pixels would be 4000000000 twips.
  field->setBounds({0, classic::truncateSaturated(double(boxWidth) * 20), 0, kMeasureBoxHeight});
  field->invalidateLayout();
  // The format is applied twice: first as the format of new text, before there is any, then over
  // the range of the text once it is set.
  record.applyToNewText(field);
  if (box != 0) field->addFlags(kEditWordWrap);
  field->setText(text, false);
  const_cast<TextFormatRecord&>(record).applyToRange(field, 0, int32_t(text.size()));
  // Text drawn from embedded outlines is laid out in the field's own twips and needs no matrix.
  // Device text is scaled back through the inverse scale, provided the field has a usable matrix.
  const bool deviceMatrix = !field->embedFonts() && field->geometry().matrixUsable();
  // The field's device-to-field scale: its twips in device layout back to
  // the field's own.
  const player::MATRIX* matrix = deviceMatrix ? &field->geometry().inverseScale() : nullptr;
  // Ascent and descent are those of the first line, while width and height are those of the whole
  // text.
  const LineMetrics metrics = field->computeLineMetrics(0);
  out.width = twipsToPixelsThroughMatrix(version, matrix, field->textWidth());
  out.height = twipsToPixelsThroughMatrix(version, matrix, field->textHeight());
  out.ascent = twipsToPixelsThroughMatrix(version, matrix, metrics.ascent);
  out.descent = twipsToPixelsThroughMatrix(version, matrix, metrics.descent);
  return out;
}

}  // namespace

// Measures the length of the transformed vector, so a rotation leaves the size alone and the
// answer is not negative. For version 8, 300 twips through a = 0.6, b = 0.8 give (180, 240), whose
// length 300 is 15 pixels. Up to version 7 the point is transformed in whole twips, which can lose
// a fraction that the later path keeps.
double twipsToPixelsThroughMatrix(int32_t version, const player::MATRIX* matrix, int32_t twips) {
  if (version <= 7) {
    player::SPOINT point{twips, 0};
    if (matrix) player::matrixDeltaTransformPoint(*matrix, point, &point);
    return player::pointLength(point) / 20.0;
  }
  const double t = twips;
  // Without a matrix this is the absolute value: -400 twips also give 20 pixels.
  if (!matrix) return std::sqrt(t * t) / 20.0;
  const double x = player::matrixGetA(*matrix) * t;
  const double y = player::matrixGetB(*matrix) * t;
  return std::sqrt(x * x + y * y) / 20.0;
}

void classicTextExtent(ClassicNativeCall& call, const TextFormatRecord& record, ClassicTextSide& side) {
  if (call.argc < 1 || isUndefinedOrNull(call.arg(0))) return;
  classic::ClassicCalls& calls = call.player->calls();
  // The width is converted before the text, an order that script can observe when an argument's
  // conversion runs script.
  const int32_t width = call.argc > 1 ? classic::nativeInteger(calls, call.arg(1)) : 0;
  classic::HeldAtom held;
  classic::StringRep16* string = calls.atomToWideString(call.arg(0));
  if (string) ScriptAtom::setString(held.atom, string);
  const int32_t version = side.effectiveMovieVersion();
  TextExtentMetrics extent;
  RichEditHost* host = side.fieldHost();
  // Empty text or a missing field host skips the measuring but not the answer: the script still
  // gets an object, with zeros in it.
  if (string && string->length() > 0 && host) {
    std::unique_ptr<ECharFormat> format = host->makeCharFormat();
    record.applyToCharFormat(format.get(), version);
    classic::NativeText text(string->toEncodedCopy());
    if (text.text) {
      extent = version <= 6 ? measureDetached(call, side, *format, text.text)
                            : measurePlaced(call, record, side, *format, text.text, width, version);
    }
  }
  classic::ScriptObject* result = call.player->newPlainObject();
  if (!result) return;
  ScriptAtom::setObject(call.result, result, calls.services());
  // Truncation comes before the field sizes are derived. A width of 52.95 becomes 52 and a
  // textFieldWidth of 56 in version 7, but stays 52.95 and gives 56.95 in version 8.
  if (version <= 7) {
    extent.width = std::trunc(extent.width);
    extent.height = std::trunc(extent.height);
    extent.ascent = std::trunc(extent.ascent);
    extent.descent = std::trunc(extent.descent);
  }
  result->setNumberNamed("width", extent.width);
  result->setNumberNamed("height", extent.height);
  if (version < 7) return;
  // A text without width needs no field; otherwise a width the caller passed is returned as given,
  // and without one the text's width gets 4 pixels added. The height below has no such override:
  // 12.5 gives 16.5.
  const double fieldWidth = extent.width == 0 ? 0 : width != 0 ? width : extent.width + 4;
  result->setNumberNamed("textFieldWidth", fieldWidth);
  result->setNumberNamed("textFieldHeight", extent.height == 0 ? 0 : extent.height + 4);
  result->setNumberNamed("ascent", extent.ascent);
  result->setNumberNamed("descent", extent.descent);
}

}  // namespace text
