// The media manager behind CameraRoll: the portable interface, which
// supports no save and fails each one, and the operation of one save. An
// operation is a message target of the player's queue: its outcome is
// posted as a CompletionMessage and delivered on the main thread in a
// later drain, so the "complete" or "error" event never reaches script from
// inside the call that started the save.
//
// Invariants: an operation holds a counted reference to its target (the
// CameraRoll object) until it is deleted, and is rooted over its own
// memory, so the target outlives the pending save; a delivered outcome
// closes the operation, and the queue reaps it once its worker (if it
// started one) has finished too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gc/roots/GCRoot.h"
#include "player/core/PlayerParts.h"
#include "player/runtime/ASyncManager.h"

class CorePlayer;

namespace velmora {

class ScriptObject;

// The pixels of one save: premultiplied ARGB words, rows top down,
// rowStride words apart; valid only during the call that receives them.
struct MediaPicture {
  const uint32_t* firstRow = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  ptrdiff_t rowStride = 0;
};

class MediaManagerOperation : public gc::GCRoot, public player::NetworkASync {
 public:
  class CompletionMessage : public player::NetworkASyncMessage<CompletionMessage, MediaManagerOperation> {
   public:
    explicit CompletionMessage(uint8_t failedFlag) : failed(failedFlag) {}
    uint8_t failed;  // 1 for a failure, 0 for a saved picture
  };
  // Called on the main thread with the target and the failed byte.
  using Completion = void (*)(ScriptObject* target, uint8_t failed);

  MediaManagerOperation(gc::GC* gc, player::ASyncManager& queue, player::ListedPlayer* player);
  ~MediaManagerOperation() override;

  void setTarget(ScriptObject* target);
  ScriptObject* target() const { return m_target; }
  void setCompletion(Completion completion) { m_completion = completion; }

  // Starts the save of the picture. The portable operation posts a failure
  // at once.
  virtual void start(const MediaPicture& picture);

  // The delivery: the completion, then the operation closes.
  void handleMessage(CompletionMessage& message);

 protected:
  void postOutcome(bool failed) { post(new CompletionMessage(failed ? 1 : 0)); }

 private:
  ScriptObject* m_target = nullptr;  // counted
  Completion m_completion = nullptr;
};

class MediaManager {
 public:
  explicit MediaManager(const player::PlayerParts& parts) : m_parts(parts) {}
  virtual ~MediaManager() = default;
  MediaManager(const MediaManager&) = delete;
  MediaManager& operator=(const MediaManager&) = delete;

  // A new operation registered with the player's message queue; null when
  // the player has none.
  virtual MediaManagerOperation* createOperation();
  virtual bool supportsAddBitmapData() { return false; }

 protected:
  CorePlayer& player() const { return m_parts.player; }
  const player::PlayerParts& parts() const { return m_parts; }
  // The player's message queue, or null.
  player::ASyncManager* messageQueue() const;

 private:
  player::PlayerParts m_parts;
};

}  // namespace velmora
