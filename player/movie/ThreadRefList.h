// ThreadRefList: a list of timelines held through weak, counted handles,
// for a media stream's audio and video consumers. A timeline has at most
// one ScriptThreadHandle, made by the first entry that names it; the
// timeline clears the handle's thread when it is destroyed, so an entry
// never leads to a destroyed timeline (`ThreadRef::thread` answers null).
//
// Invariants: a timeline is listed at most once in a list; every entry has
// a clear slot, which every way out of the list (remove, clear) zeroes
// while the timeline lives; the slot of a destroyed timeline is never
// written, since it may lie inside the freed timeline. A
// handle's count is 1 for its live timeline plus 1 for each entry that
// points at it; whichever release brings it to 0 or below frees it. The
// list has no lock: its owner serialises access (the stream holds the
// list's own lock while it changes it and while another thread walks it).
#pragma once

#include <cstdint>

namespace player {

class ScriptThread;

struct ScriptThreadHandle {
  ScriptThread* thread;  // null once the timeline was destroyed
  int32_t count;

  // The timeline is going: its thread becomes null and its own count is
  // given back (the handle is freed when no entry holds it).
  static void timelineGone(ScriptThreadHandle* handle);
  // One count less; the handle is freed at 0 or below.
  static void release(ScriptThreadHandle* handle);
};

struct ThreadRef {
  ThreadRef* next = nullptr;
  ScriptThreadHandle* handle = nullptr;
  int32_t* clearSlot = nullptr;

  // The listed timeline, null without a handle or once it is gone.
  ScriptThread* thread() const { return handle ? handle->thread : nullptr; }
  // Points the entry at the timeline's handle, made on first use; the
  // handle it held before loses the entry's count.
  void attach(ScriptThread* timeline);
  // Zeroes the clear slot unless the timeline is gone, and gives back the
  // entry's handle count; the caller frees the entry.
  void release();
};

class ThreadRefList {
 public:
  ThreadRefList() = default;
  ~ThreadRefList() { clear(); }
  ThreadRefList(const ThreadRefList&) = delete;
  ThreadRefList& operator=(const ThreadRefList&) = delete;

  void init() { m_head = nullptr; }
  ThreadRef* head() const { return m_head; }
  // The first entry from the head whose timeline is this one, or null.
  ThreadRef* find(ScriptThread* timeline) const;
  // Puts a new entry for the timeline in front unless it is listed (the
  // existing entry keeps its own clear slot). The slot must not be null.
  void add(ScriptThread* timeline, int32_t* clearSlot);
  // Drops the timeline's first entry; nothing when it is not listed.
  void remove(ScriptThread* timeline);
  // Drops every entry.
  void clear();

 private:
  ThreadRef* m_head = nullptr;
};

}  // namespace player
