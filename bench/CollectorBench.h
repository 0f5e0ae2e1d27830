// What the collector benchmarks share: a heap with one collector, a binary
// tree of live pairs built under a root, and the same tree for Boehm's
// collector, the reference they are compared with in the same run.
// Invariant: every node hangs from its tree as soon as it is made, so the
// collections that run while a tree is built keep all of it.
#pragma once

#include <gc/gc.h>

#include <cstddef>
#include <cstdlib>

#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "gc/collector/GCObject.h"
#include "gc/roots/GCRoot.h"
#include "gc/barriers/WriteBarrier.h"

namespace bench {

struct Collector {
  explicit Collector(int mode) {
    gc::HeapConfig config;
    gc::heapConfigDefaults(config);
    (void)gc::heapCreate(config);  // a benchmark process has no heap yet
    gc = new gc::GC(gc::heapInstance(), mode);
  }
  ~Collector() {
    delete gc;
    gc::heapDestroy();
  }
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;
  gc::GC* gc;
};

struct Pair : gc::GCTracedObject {
  Pair* left = nullptr;
  Pair* right = nullptr;
};

// A complete tree of count pairs in array order (node i has the children
// 2i+1 and 2i+2) whose root is stored in *rootSlot.
template <class Node, class Make, class Link>
void buildTree(size_t count, Node** index, Node** rootSlot, Make&& make, Link&& link) {
  for (size_t i = 0; i < count; ++i) {
    index[i] = make();
    if (i == 0) *rootSlot = index[0];
    else link(i % 2 ? &index[(i - 1) / 2]->left : &index[(i - 1) / 2]->right, index[i]);
  }
}

// count live pairs of the collector under a root that the object holds.
class LiveTree {
 public:
  LiveTree(gc::GC* gc, size_t count) : m_root(gc, &m_top, sizeof m_top) {
    Pair** index = new Pair*[count ? count : 1];
    buildTree(
        count, index, &m_top, [gc] { return new (gc) Pair; },
        [](Pair** slot, Pair* child) { gc::writeBarrier(slot, child); });
    delete[] index;
  }

 private:
  Pair* m_top = nullptr;
  gc::GCRoot m_root;
};

// Boehm's collector with a single marker, so that it is compared with our
// single-threaded collector on equal terms.
inline void boehmInit() {
  static bool done = [] {
    setenv("GC_MARKERS", "1", 1);  // read by the collector's initialisation
    GC_INIT();
    return true;
  }();
  (void)done;
}

struct BoehmPair {
  BoehmPair* left;
  BoehmPair* right;
};

// count live pairs of Boehm's collector, rooted in static storage until the
// object goes.
class BoehmLiveTree {
 public:
  explicit BoehmLiveTree(size_t count) {
    boehmInit();
    // The index is itself collected memory, kept alive by the static root.
    auto index = static_cast<BoehmPair**>(GC_MALLOC((count ? count : 1) * sizeof(BoehmPair*)));
    s_index = index;
    buildTree(
        count, index, &s_top, [] { return static_cast<BoehmPair*>(GC_MALLOC(sizeof(BoehmPair))); },
        [](BoehmPair** slot, BoehmPair* child) { *slot = child; });
    s_index = nullptr;
  }
  ~BoehmLiveTree() {
    s_top = nullptr;
    GC_gcollect();
  }

 private:
  static inline BoehmPair* s_top = nullptr;
  static inline BoehmPair** s_index = nullptr;
};

}  // namespace bench
