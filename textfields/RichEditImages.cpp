// The inline images of a field: loading their display objects (a script
// Loader or class instance, a classic clip), the margins of the lines
// beside them while the lines are laid out (images of one side stack from
// version 9 on, overlap before), their x and y as the text scrolls, the
// mask clip that holds each, the image under a point, their removal with
// deleted text, and the arrival of a media image.
//
// Invariants: sizes come from untrusted HTML, so every pixel-to-twips
// product is computed wide and saturated; the per-line margins saturate at
// their 16-bit width. The images are in text order, so one layout pass
// reaches them with a cursor, and only the images being wrapped are
// visited per line.
#include <algorithm>
#include <cmath>
#include <string>

#include "gc/collector/GCObject.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "textfields/ImageTag.h"
#include "textfields/RichEdit.h"
#include "textfields/RichEditImageHost.h"

namespace text {

namespace {

constexpr uint16_t kImageContainerId = 65530;
constexpr int32_t kClipCounterStep = 10000;
constexpr int32_t kMaskBottomInset = 60;  // twips

uint16_t marginTwips(int64_t pixels) { return uint16_t(std::clamp<int64_t>(pixels * 20, 0, 65535)); }

int32_t clampPixels(double value) {
  if (!(value > 0)) return 0;
  return int32_t(std::min(value, double(ImageTag::kTwipsLimit / 20)));
}

const EParaFormat& paraFormatOfLine(const RichEdit& f, int32_t line) {
  EChar c;
  const int32_t start = f.lineStartPos(line);
  if (f.lineLength(line) > 0 && f.charAt(start, &c)) {
    if (const EParaFormat* para = f.paraFormatAt(c.paraFormat)) return *para;
  }
  return f.defaultParaFormat();
}

// The per-line margins are kept by field line in every paragraph format.
void setImageLineMargin(RichEdit& f, int32_t line, bool right, uint16_t value) {
  const auto set = [&](EParaFormat& para) {
    if (right) para.setLineRightMargin(line, value);
    else para.setLineLeftMargin(line, value);
  };
  f.text().forEachParaFormat(set);
  set(f.defaultParaFormat());
}

// One line passed by the image layout: the images on it are reached (line
// top, stacking, recorded margin), and with margins the next line makes
// room beside every image being wrapped. Nothing is loaded while the lines
// are walked: a load may run script, which may change the text.
void passLine(RichEdit& f, int32_t line, bool margins) {
  FieldImages& pass = f.images();
  const int32_t before = pass.passChars(f.lineLength(line));
  const bool stacking = f.movieVersion() >= 9;
  while (ImageTag* tag = pass.reachBefore(pass.passedChars())) {
    if (tag->textPosition < before) continue;
    tag->lineTop = pass.passedHeight();
    if (stacking) {
      for (const ImageTag* other : pass.wrapping()) {
        if (other->align != tag->align) continue;
        tag->lineTop +=
            f.scaleToDevice(ImageTag::pixelsToTwips(int64_t(other->height) + other->vspace), true);
      }
    }
    tag->wrapState = 2;
    const EParaFormat& para = paraFormatOfLine(f, line);
    tag->leftExtent = para.leftMargin / 20;
    tag->rightExtent = para.rightMargin / 20;
    pass.wrapping().push_back(tag);
  }
  pass.passHeight(f.computeLineMetrics(line).height);
  auto& wrapping = pass.wrapping();
  for (size_t i = 0; i < wrapping.size();) {
    ImageTag* tag = wrapping[i];
    const int32_t bottom =
        tag->lineTop +
        f.scaleToDevice(ImageTag::pixelsToTwips(int64_t(tag->height) + 2 * int64_t(tag->vspace)), true);
    if (pass.passedHeight() < bottom) {
      if (margins) {
        const bool right = tag->align == kImageAlignRight;
        const int64_t extent = right ? tag->rightExtent : tag->leftExtent;
        setImageLineMargin(f, line + 1, right,
                           marginTwips(int64_t(tag->width) + extent + 2 * int64_t(tag->hspace)));
      }
      ++i;
    } else {
      tag->wrapState = 0;
      wrapping.erase(wrapping.begin() + std::ptrdiff_t(i));
    }
  }
}

// The image's box: hspace and vspace around its size, at the text
// rectangle's left or right edge, below its line top.
player::SRECT imageBox(RichEdit& f, const ImageTag* tag, int32_t scroll) {
  const player::SRECT& r = f.geometry().definedBounds();
  const int32_t height =
      f.scaleToDevice(ImageTag::pixelsToTwips(2 * int64_t(tag->vspace) + tag->height), true);
  const int32_t width =
      f.scaleToDevice(ImageTag::pixelsToTwips(2 * int64_t(tag->hspace) + tag->width), false);
  int32_t left = r.xmin;
  if (tag->align == kImageAlignRight) left += r.xmax - r.xmin - width;
  const int32_t top = tag->lineTop + r.ymin - scroll;
  return {left, left + width, top, top + height};
}

// The lowest depth, counting from 0, that none of the object's children uses.
int32_t lowestFreeDepth(player::SObject* parent) {
  std::vector<int32_t> used;
  for (player::SObject* child = parent->firstChild(); child; child = child->nextSibling())
    used.push_back(child->depth());
  std::sort(used.begin(), used.end());
  int32_t depth = 0;
  for (int32_t d : used) {
    if (d == depth) ++depth;
    else if (d > depth) break;
  }
  return depth;
}

}  // namespace

void RichEdit::resetImages() {
  m_images.beginPass();
  for (ImageTag* tag = m_images.first(); tag; tag = tag->next) {
    tag->wrapState = 0;
    tag->lineTop = 0;
  }
}

void RichEdit::wrapImageLines(int32_t line) {
  if (m_images.layoutState() == 1) passLine(*this, line, true);
}

void RichEdit::placeImages() {
  if (!m_images.first()) return;
  // The line tops again by the same rule, the margins left as laid out.
  resetImages();
  for (int32_t line = 0; line < lineCount(); ++line) passLine(*this, line, false);
  m_images.wrapping().clear();
  // A symbol loaded now may bring its own size: the lines beside it are
  // laid out again (that layout places the images).
  bool resized = false;
  for (ImageTag* tag = m_images.first(); tag; tag = tag->next) {
    if (tag->displayObject) continue;
    const int32_t width = tag->width, height = tag->height;
    loadImage(tag);
    resized |= tag->width != width || tag->height != height;
  }
  if (resized && !m_images.layoutState()) {
    relayout(0, 0);
    return;
  }
  for (ImageTag* tag = m_images.first(); tag; tag = tag->next) {
    placeImageX(tag);
    placeImageY(tag, 0);
  }
}

void RichEdit::loadImage(ImageTag* tag) {
  RichEditImageHost* host = m_host->imageHost();
  if (!tag || !host || !m_displayObject || !tag->source.hasText()) return;
  ImageSandbox* sandbox = host->sandbox();
  const std::string_view source(tag->source.c_str());
  const bool script = m_host->isScriptLayer(m_displayObject) && m_host->hasScriptObject(m_displayObject);
  player::SObject* object = nullptr;
  if (script) {
    if (sandbox && sandbox->forcesMediaLoading(this)) tag->isMedia = 1;
    if (!tag->isMedia) {
      object = host->createLinkedImage(this, tag);
      // No such class, or its constructor threw: the source is a URL.
      if (!object) tag->isMedia = 1;
    }
    if (tag->isMedia) {
      if (!sandbox || !sandbox->allowsImageLoad(this, source, tag->checkPolicyFile)) return;
      object = host->loadImage(this, tag);
    }
  } else {
    if (tag->isMedia && (!sandbox || !sandbox->allowsImageLoad(this, source, tag->checkPolicyFile))) return;
    if (tag->isMedia) imageContainerCharacter();
    object = host->placeClassicImage(this, tag, lowestFreeDepth(m_displayObject));
  }
  if (!object) return;
  gc::writeBarrier(&tag->displayObject, object);
  if (tag->id.hasText()) host->setImageName(object, tag->id.c_str());
  if (tag->isMedia) {
    if (tag->width > 0 && tag->height > 0) {
      placeImageX(tag);
      placeImageY(tag, 0);
    }
    if (!script) host->queueClassicImageLoad(this, object, tag);
    return;
  }
  if (tag->width <= 0 || tag->height <= 0) {
    tag->width = clampPixels(host->imageProperty(object, kImageWidth));
    tag->height = clampPixels(host->imageProperty(object, kImageHeight));
  } else {
    host->setImageProperty(object, kImageWidth, tag->width);
    host->setImageProperty(object, kImageHeight, tag->height);
  }
  placeImageX(tag);
  placeImageY(tag, 0);
  createImageClipper(tag);
}

void RichEdit::imageLoaded(player::SObject* object, int32_t naturalWidth, int32_t naturalHeight) {
  RichEditImageHost* host = m_host->imageHost();
  if (!host || !object) return;
  ImageTag* tag = m_images.first();
  while (tag && !(tag->isMedia && tag->displayObject == object)) tag = tag->next;
  if (!tag) return;
  tag->loaded = 1;
  if (tag->width > 0 && tag->height > 0) {
    createImageClipper(tag);
    // A natural size of 0 sets no scale.
    if (naturalWidth > 0) host->setImageProperty(object, kImageXScale, tag->width * 100.0 / naturalWidth);
    if (naturalHeight > 0) host->setImageProperty(object, kImageYScale, tag->height * 100.0 / naturalHeight);
    return;
  }
  tag->width = clampPixels(naturalWidth);
  tag->height = clampPixels(naturalHeight);
  m_layoutCache.setAutoSizeValid(false);
  applyAutoSize();
  createImageClipper(tag);
  m_text.invalidateLines();
  relayout(0, 0);  // places every image again
  setScrollV(m_scroll.topLine());
  if (m_host->isScriptLayer(m_displayObject)) {
    if (m_host->hasScriptObject(m_displayObject)) m_host->dispatchTextChange(m_displayObject);
  } else if (m_displayObject) {
    m_host->broadcastClassicChange(m_displayObject);
  }
}

void RichEdit::placeImageX(ImageTag* tag) {
  RichEditImageHost* host = m_host->imageHost();
  if (!host || !tag || !tag->displayObject) return;
  if (!tag->loaded && !tag->width && !tag->height && !tag->wrapState) return;
  const double width = (m_geometry.bounds().xmax - m_geometry.bounds().xmin) / 20.0,
               left = m_geometry.bounds().xmin / 20.0;
  const bool modern = movieVersion() >= 9;
  double x;
  if (tag->align == kImageAlignRight) {
    x = modern ? width + left - tag->rightExtent - tag->width - tag->hspace
               : width - tag->hspace - tag->width - tag->rightExtent - 4;
  } else {
    x = modern ? left + tag->hspace + tag->leftExtent + 2 : tag->leftExtent + tag->hspace;
  }
  host->setImageProperty(tag->displayObject, kImageX, x);
}

void RichEdit::placeImageY(ImageTag* tag, int32_t offset) {
  RichEditImageHost* host = m_host->imageHost();
  if (!host || !tag || !tag->displayObject) return;
  if (!tag->loaded && !tag->width && !tag->height && !tag->wrapState) return;
  const int32_t unit = scaleToDevice(2000, true);
  const double k = unit ? 100.0 / unit : 1.0;  // pixels per device unit
  const double s = std::trunc((offset ? offset : scrollOffset()) * k);
  double y = tag->vspace + tag->lineTop * k - s;
  if (movieVersion() >= 9) {
    y += 2;
    if (m_geometry.bounds().ymin != 0) y += m_geometry.bounds().ymin / 20.0 - 2;
  }
  host->setImageProperty(tag->displayObject, kImageY, y);
}

ImageTag* RichEdit::imageAtPoint(player::SPOINT point, bool fromStage) {
  if (fromStage && embedFonts())
    player::matrixTransformPoint(m_geometry.inverseScale(), player::SPOINT(point), &point);
  if (!m_images.first()) return nullptr;
  const int32_t scroll = scrollOffset();
  for (ImageTag* tag = m_images.first(); tag; tag = tag->next) {
    const player::SRECT box = imageBox(*this, tag, scroll);
    if (point.x > box.xmin && point.x < box.xmax && point.y > box.ymin && point.y < box.ymax) return tag;
  }
  return nullptr;
}

void RichEdit::removeImageObject(ImageTag* tag) {
  RichEditImageHost* host = m_host->imageHost();
  if (!tag) return;
  if (host && tag->displayObject) host->removeImageChild(this, tag->displayObject);
  if (host && tag->clipper) host->removeImageChild(this, tag->clipper);
  gc::writeBarrier(&tag->displayObject, static_cast<player::SObject*>(nullptr));
  gc::writeBarrier(&tag->clipper, static_cast<player::SObject*>(nullptr));
}

void RichEdit::removeImagesInRange(int32_t first, int32_t last) {
  if (last <= first) return;
  m_images.removeInRange(first, last, [this](ImageTag* tag) { removeImageObject(tag); });
}

player::CharacterDefinition* RichEdit::imageContainerCharacter() {
  const player::CharacterDefinition* own = m_displayObject ? m_displayObject->character() : nullptr;
  player::ScriptPlayer* movie = own && own->movie ? own->movie : m_movie;
  if (!movie) return nullptr;
  if (player::CharacterDefinition* found = movie->findCharacter(kImageContainerId)) return found;
  player::CharacterDefinition* record = movie->createCharacter(kImageContainerId);
  if (!record) return nullptr;
  record->kind = player::kSpriteCharacter;
  record->kindData.sprite.frameCount = 1;
  record->kindData.sprite.streamLength = 1;
  record->kindData.sprite.spriteFlags = 0;
  return record;
}

player::SObject* RichEdit::createImageClipper(ImageTag* tag) {
  RichEditImageHost* host = m_host->imageHost();
  if (!host || !tag || !tag->displayObject || !m_displayObject) return nullptr;
  if (tag->clipper) {
    host->removeImageChild(this, tag->clipper);
    gc::writeBarrier(&tag->clipper, static_cast<player::SObject*>(nullptr));
  }
  const std::string name = "clipper-o-Depth" + std::to_string(m_images.takeClipCounter(kClipCounterStep));
  if (!m_host->isScriptLayer(m_displayObject)) imageContainerCharacter();
  const player::SRECT mask{
      0, m_geometry.bounds().xmax - m_geometry.bounds().xmin, 0,
      std::max(0, m_geometry.bounds().ymax - m_geometry.bounds().ymin - kMaskBottomInset)};
  player::SObject* clip =
      host->createImagePlaceholder(this, name.c_str(), mask, lowestFreeDepth(m_displayObject));
  if (!clip) return nullptr;
  gc::writeBarrier(&tag->clipper, clip);
  host->linkImageMask(tag->displayObject, clip);
  return clip;
}

}  // namespace text
