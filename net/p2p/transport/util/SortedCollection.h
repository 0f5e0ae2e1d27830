// The library's one ordered structure: a skip list of counted members under a
// pluggable orderer, and `Set`, the collection in which a member equal to one
// already held replaces it. Sessions, flows, timers and neighbours are all
// kept and found this way.
//
// Layout: a node holds its member and one successor a level, levels 0 to its
// own; level 0 links every member in order and each level above a subset of
// the one below. Levels are drawn one in three, stopping at 19 and at one
// above the current top. Invariant: members ordered equal keep the order in
// which they came, and a node above level 0 is always the first of its run of
// equal members, so a search finds every one of them by a short scan of
// level 0. The collection holds one reference (through its retain function)
// of each member. No locks; the collection must not change during `forEach`.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/Orderer.h"
#include "net/p2p/transport/util/RandomNumberGenerator.h"

namespace RTMFPUtil {

class List;

class SortedCollection : public Object {
 public:
  using MemberFunction = bool (*)(Object* member, void* context);
  using MatchFunction = bool (*)(Object* member, const void* key, SortedCollection* collection);

  static constexpr int kMaxLevel = 19;

  // A new `FunctionOrderer` of the two functions, owned; a null function ends
  // the process.
  SortedCollection(KeyFunction less, KeyFunction equal, ElementFunction retain, ElementFunction release);
  // The orderer is retained now and released at destruction when the flag is
  // set, else borrowed.
  SortedCollection(IOrderer* orderer, bool retainOrderer, ElementFunction retain, ElementFunction release);
  ~SortedCollection() override;

  // The key under which a member is ordered: the member itself.
  virtual const void* keyOf(Object* member) { return member; }

  int32_t count() const { return m_count; }
  Object* firstObject() const { return m_header->next[0] ? m_header->next[0]->member : nullptr; }
  bool contains(const void* key) { return find(key) != nullptr; }
  Object* find(const void* key);

  bool add(Object* member) { return insert(keyOf(member), member); }
  // False only when no node could be allocated.
  bool insert(const void* key, Object* member);
  bool remove(const void* key);
  bool removeIdentical(const void* key);
  bool removeMatching(const void* key, MatchFunction match);
  bool removeFirst();
  void removeAll();

  void forEach(MemberFunction function, void* context);
  // Over a snapshot list built with the given retain and release functions:
  // the function may add and remove members meanwhile.
  void forEachSafe(MemberFunction function, void* context, ElementFunction retain, ElementFunction release);
  bool copyToList(List* list) const;
  bool addAllFromList(const List* list);
  bool addAllFromCollection(SortedCollection* other);

 protected:
  // Sets make a member equal to a held one replace it.
  void setReplacesEqual(bool replaces) { m_replacesEqual = replaces; }

 private:
  struct Node {
    Object* member;
    int32_t level;
    Node* next[1];  // levels 0 to level
  };
  // How a search tells the member it looks for among those ordered equal.
  struct Matcher {
    enum Kind { kEqual, kIdentical, kFunction } kind;
    MatchFunction function;
  };
  struct SearchResult {
    Node* found = nullptr;
    bool passedEqual = false;
    Node* predecessors[kMaxLevel + 1] = {};
  };

  static Node* newNode(int32_t level);
  void search(const void* key, Matcher matcher, SearchResult& result);
  bool accepts(Matcher matcher, Node* node, const void* key);
  bool removeWith(const void* key, Matcher matcher);
  int32_t drawLevel();

  IOrderer* m_orderer;
  bool m_ownsOrderer;
  bool m_replacesEqual = false;
  ElementFunction m_retain;
  ElementFunction m_release;
  int32_t m_count = 0;
  int32_t m_topLevel = 0;
  Node* m_header;
  JunkyRandomSource m_random;
};

class Set : public SortedCollection {
 public:
  Set(KeyFunction less, KeyFunction equal, ElementFunction retain, ElementFunction release)
      : SortedCollection(less, equal, retain, release) {
    setReplacesEqual(true);
  }
  Set(IOrderer* orderer, bool retainOrderer, ElementFunction retain, ElementFunction release)
      : SortedCollection(orderer, retainOrderer, retain, release) {
    setReplacesEqual(true);
  }
};

}  // namespace RTMFPUtil
