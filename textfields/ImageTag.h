// ImageTag: one inline image of a text field as the HTML reader records it
// from an IMG tag: the placeholder's text position, the source and the
// tag's attributes, and the link in force at the tag. The field keeps its
// images in a list in tag order (RichEdit::images, then next), each link
// stored through the collector's write barrier. Loading, wrapping and
// placing the images are RichEditImages.cpp's; the reader only records.
#pragma once

#include <algorithm>
#include <cstdint>

#include "gc/collector/GCObject.h"
#include "player/util/PlumoString.h"

namespace player {
class SObject;
}

namespace text {

enum ImageAlign : uint32_t { kImageAlignLeft = 0, kImageAlignRight = 1 };

class ImageTag final : public gc::GCFinalizedTracedObject {
 public:
  static constexpr int32_t kDefaultSpace = 8;  // hspace and vspace in pixels
  // Twips of image geometry are kept within this, whatever the tag says.
  static constexpr int64_t kTwipsLimit = int64_t(1) << 24;
  // Pixels from the tag in twips, saturated.
  static int32_t pixelsToTwips(int64_t pixels) {
    return int32_t(std::clamp<int64_t>(pixels * 20, -kTwipsLimit, kTwipsLimit));
  }

  int32_t textPosition = 0;
  player::PlumoString source;
  uint8_t isMedia = 0;
  uint8_t loaded = 0;
  int32_t width = 0, height = 0;  // pixels; 0 when not given
  player::PlumoString altText;
  player::PlumoString linkUrl;  // none unless a link was in force
  player::PlumoString linkTarget;
  uint32_t align = kImageAlignLeft;
  int32_t hspace = kDefaultSpace, vspace = kDefaultSpace;
  uint8_t checkPolicyFile = 0;
  // Set while laying out: the top of the image's first line (device
  // units), 0 not reached / 1 reached on this line / 2 lines wrap around
  // it, and the paragraph's margin on the image's side when it was reached
  // (pixels).
  int32_t lineTop = 0;
  int32_t wrapState = 0;
  int32_t leftExtent = 0, rightExtent = 0;
  // The image's display object and the mask clip holding it (write barrier).
  player::SObject* displayObject = nullptr;
  player::SObject* clipper = nullptr;
  uint8_t atFieldStart = 0;
  // The id attribute as given; the loader names the image's display
  // object by it.
  player::PlumoString id;
  ImageTag* next = nullptr;  // write barrier
};

}  // namespace text
