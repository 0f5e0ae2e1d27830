// FieldImages: a text field's inline images, in text order, and the state
// of the image layout: the pass that walks the lines from the first one
// (the characters and device height passed, the next image to reach, the
// images reached whose lines are still beside them), whether such a pass
// runs or the images are held out of the layout, and the counter of the
// image clips' names.
//
// Invariant: the list and the pass's cursor are collected references
// stored through the write barrier; the pass's cursor is null or an image
// of the list, and the images being wrapped are images of the list.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gc/barriers/WriteBarrier.h"
#include "textfields/ImageTag.h"

namespace text {

class FieldImages {
 public:
  ImageTag* first() const { return m_first; }
  // The tag after every image of the list.
  void append(ImageTag* tag) {
    ImageTag** link = &m_first;
    while (*link) link = &(*link)->next;
    gc::writeBarrier(link, tag);
  }
  // Every image gone (their placeholders went with the text).
  void clear() {
    gc::writeBarrier(&m_first, static_cast<ImageTag*>(nullptr));
    gc::writeBarrier(&m_nextToReach, static_cast<ImageTag*>(nullptr));
    m_wrapping.clear();
  }
  // Unlinks the images whose placeholder lies in [first, last), each handed
  // to removed before; later ones move back by last - first.
  template <typename Removed>
  void removeInRange(int32_t first, int32_t last, Removed&& removed) {
    ImageTag** link = &m_first;
    while (ImageTag* tag = *link) {
      if (tag->textPosition >= first && tag->textPosition < last) {
        removed(tag);
        m_wrapping.erase(std::remove(m_wrapping.begin(), m_wrapping.end(), tag), m_wrapping.end());
        if (m_nextToReach == tag) gc::writeBarrier(&m_nextToReach, tag->next);
        gc::writeBarrier(link, tag->next);
        continue;
      }
      if (tag->textPosition >= last) tag->textPosition -= last - first;
      link = &tag->next;
    }
  }

  // 0 no pass; 1 a layout from the first line runs; 2 the images are held
  // out of the layout (an HTML parse).
  uint8_t layoutState() const { return m_layoutState; }
  void setLayoutState(uint8_t state) { m_layoutState = state; }
  // Holds the images out of the layout for its scope.
  class HoldScope {
   public:
    explicit HoldScope(FieldImages& images) : m_images(images) { m_images.m_layoutState = 2; }
    ~HoldScope() { m_images.m_layoutState = 0; }
    HoldScope(const HoldScope&) = delete;
    HoldScope& operator=(const HoldScope&) = delete;

   private:
    FieldImages& m_images;
  };

  // A pass from the first line: nothing passed, no image reached.
  void beginPass() {
    m_passedChars = m_passedHeight = 0;
    m_wrapping.clear();
    gc::writeBarrier(&m_nextToReach, m_first);
  }
  // A line of count characters passed: answers the characters passed before it.
  int32_t passChars(int32_t count) {
    const int32_t before = m_passedChars;
    m_passedChars += count;
    return before;
  }
  int32_t passedChars() const { return m_passedChars; }
  int32_t passedHeight() const { return m_passedHeight; }
  void passHeight(int32_t height) { m_passedHeight += height; }
  // The next image not yet reached whose placeholder lies before limit,
  // now reached; null when there is none.
  ImageTag* reachBefore(int32_t limit) {
    ImageTag* tag = m_nextToReach;
    if (!tag || tag->textPosition >= limit) return nullptr;
    gc::writeBarrier(&m_nextToReach, tag->next);
    return tag;
  }
  // The images reached whose lines are still beside them.
  std::vector<ImageTag*>& wrapping() { return m_wrapping; }

  // The counter for the next image clip's name, then raised by step (back
  // to 0 past the largest count).
  int32_t takeClipCounter(int32_t step) {
    const int32_t counter = m_clipCounter;
    m_clipCounter = counter > INT32_MAX - step ? 0 : counter + step;
    return counter;
  }

 private:
  ImageTag* m_first = nullptr;
  ImageTag* m_nextToReach = nullptr;
  std::vector<ImageTag*> m_wrapping;
  int32_t m_passedChars = 0, m_passedHeight = 0;
  int32_t m_clipCounter = 0;
  uint8_t m_layoutState = 0;
};

}  // namespace text
