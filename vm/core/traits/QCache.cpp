// QCache: random replacement over a singly linked chain of records.
#include "vm/core/traits/QCache.h"

#include "gc/barriers/WriteBarrier.h"

namespace velmora {

// Chains records newest first through cacheLink; add evicts a random one once the count reaches
// the maximum, and setLink and setHead make the barriered stores.
QCache::QCache(gc::GC* gc, int32_t max, uint32_t seed) : m_gc(gc), m_max(max) {
  if (seed) {
    m_random.seed(seed);
  } else {
    m_random.seedFromClock();
  }
}

QCache::~QCache() {
  if (!m_gc->sweeping()) {
    unlinkAll();
    return;
  }
  m_head = nullptr;
  m_count = 0;
}

void QCache::unlinkAll() {
  for (QCachedRecord* r = m_head; r;) {
    // Read before the link is cleared, or the walk would lose the rest of the chain.
    QCachedRecord* next = r->cacheLink;
    setLink(r, nullptr);
    r = next;
  }
  setHead(nullptr);
  m_count = 0;
}

void QCache::reset(int32_t max) {
  unlinkAll();
  m_max = max;
}

void QCache::setLink(QCachedRecord* record, QCachedRecord* next) {
  gc::GC::writeBarrier(m_gc, record, &record->cacheLink, next);
}

void QCache::setHead(QCachedRecord* record) { gc::GC::writeBarrier(m_gc, this, &m_head, record); }

QCachedRecord* QCache::add(QCachedRecord* record) {
  QCachedRecord* dropped = nullptr;
  if (m_count >= m_max && m_head) {
    // A position counted from the head. With p = 2 the loop below steps once, before is the second
    // record and the third is dropped.
    const int32_t p = base::randomBelow(m_count, m_random);
    if (p == 0) {
      dropped = m_head;
      setHead(dropped->cacheLink);
    } else {
      QCachedRecord* before = m_head;
      for (int32_t i = 1; i < p; ++i) before = before->cacheLink;
      dropped = before->cacheLink;
      setLink(before, dropped->cacheLink);
    }
    setLink(dropped, nullptr);
    --m_count;
  }
  setLink(record, m_head);
  setHead(record);
  ++m_count;
  return dropped;
}

}  // namespace velmora
