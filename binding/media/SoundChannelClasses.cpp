// The sound channel's natives, its start in the mix and its completion
// (see SoundChannelClasses.h).
#include "binding/media/SoundChannelClasses.h"

#include <optional>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/UncaughtErrorReport.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/media/SoundClasses.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "binding/media/SoundSeams.h"
#include "binding/media/SoundTransformClasses.h"
#include "gc/barriers/WriteBarrier.h"
#include "gc/roots/GCRoot.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/system/MediaClasses.h"
#include "media/mix/CSoundChannel.h"
#include "media/mix/CoreSoundMix.h"
#include "media/sound/CScriptDecomp.h"
#include "media/sound/SoundData.h"
#include "player/core/FrameClock.h"
#include "player/core/PlayerParts.h"
#include "player/core/SoundActivity.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace p = abc::player;

namespace {

// Peaks are fractions with 16 fraction bits.
constexpr double kPeakScale = 1.0 / 65536.0;

// The mix channel's back link as a root holding one count on the object.
struct ChannelBackLinkRoot final : gc::GCRoot {
  // The root spans just the object slot, and the count is taken by hand, to be given back in the
  // destructor.
  ChannelBackLinkRoot(gc::GC* gc, ScriptObject* held) : GCRoot(gc, &object, sizeof object), object(held) {
    gc::rcIncrement(object);
  }
  ~ChannelBackLinkRoot() override { gc::rcDecrement(object); }
  ScriptObject* object;
};

}  // namespace

ScriptObject* SoundChannelClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<SoundChannelObject>(ivtable, ivtable, prototype);
}

SoundChannelObject::~SoundChannelObject() {
  // Finalized while still linked (the collector's own teardown): the root
  // lets go without touching the count of an object that is going.
  if (m_backLink) static_cast<ChannelBackLinkRoot*>(m_backLink.get())->object = nullptr;
  releaseChannel(false);
  m_transform = {};
  m_lastPosition = 0;
  releaseSound();
}

// Without a mix or sound data this returns false and leaves the object as it was. Past that check
// the previous channel is released first, so a start the mix refuses still ends the earlier
// playback.
bool SoundChannelObject::startPlayback(const SoundToPlay& sound, bool streaming, int32_t loops,
                                       double startTimeMs) {
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  SoundSeams* seams = playerCore->operations().soundSeams(*playerCore);
  media::CoreSoundMix* mix = seams ? seams->soundMix() : nullptr;
  if (!mix || !sound.data) return false;
  releaseChannel(true);
  gc::writeBarrierRC(&m_sound, sound.object);
  if (PlayerCodeContext* code = static_cast<PlayerToplevel*>(toplevel())->currentCodeContext())
    m_movie = code->movie;
  m_mixPlayer = seams->mixPlayer();

  auto* channel = new media::CSoundChannel(seams->mixPlayer(), sound.creatorContext);
  m_channel = channel;
  m_mix = mix;
  channel->sound = sound.data;
  // The count is taken before the channel points here, and the channel joins the mix only after
  // its fields are filled in, so the mix never meets a half-made channel.
  m_backLink = std::make_unique<ChannelBackLinkRoot>(gc::GC::gcOf(this), this);
  channel->scriptObject = this;
  channel->pendingStart.store(streaming, std::memory_order_relaxed);
  channel->loopsRemaining = loops;
  // 44.1 frames pass in a millisecond, so a start at 500 ms gives frame 22050. The conversion
  // saturates, so a huge start time stops at the int32 limit instead of overflowing.
  channel->inPoint = saturatingDoubleToInt32(startTimeMs * 44.1);
  // A default transform is not passed on; as long as the channel has none, soundTransform()
  // answers from m_transform.
  if (!(m_transform == media::SoundXform{})) channel->setTransform(m_transform);
  if (mix->addChannel(channel, playerCore->effectiveMovieVersion())) return true;
  releaseChannel(true);
  releaseSound();
  return false;
}

// Gives back the count taken in startPlayback; from here on only other references keep this object
// alive.
void SoundChannelObject::release() { m_backLink.reset(); }

// The decoder tells the kind: the channel owns it, while the sound record
// it plays from is its owner's.
media::CScriptDecomp* SoundChannelObject::scriptDecoder() const {
  return m_channel ? dynamic_cast<media::CScriptDecomp*>(m_channel->decoder.get()) : nullptr;
}

// Also true when there is no script decoder, so a stopped channel or a sound that is not generated
// by script counts as finished.
bool SoundChannelObject::generatorFinished() const {
  const media::CScriptDecomp* decoder = scriptDecoder();
  return !decoder || decoder->ended();
}

void SoundChannelObject::fillScriptSamples() {
  media::CScriptDecomp* decoder = scriptDecoder();
  if (!decoder || !m_sound || decoder->ended()) return;
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // The listeners run while the loop does: the back link keeps this object
  // and the sound kept counted, and the mix keeps the decoder.
  runProtectedEntry(
      playerCore,
      [&] {
        // Each pass runs the sampleData listeners once. The loop ends when the decoder has
        // buffered enough, a supply falls short or the generator has ended.
        while (requestSamples(*decoder)) {
        }
      },
      [&](Exception* exception) {
        // A listener may stop the channel before it throws; the error is then reported with a null
        // context.
        reportUncaughtScriptError(
            playerCore, exception,
            static_cast<player::SecurityContext*>(const_cast<void*>(m_channel ? m_channel->owner : nullptr)),
            top);
      });
}

bool SoundChannelObject::requestSamples(media::CScriptDecomp& decoder) {
  // Checked again on each pass, because a listener of the previous pass may have called stop(),
  // which ends the decoder and clears both pointers.
  if (decoder.ended() || !m_channel || !m_sound) return false;
  // Asks only while a largest supply still fits. If the capacity were 20000 frames and the largest
  // supply 8192, 11807 buffered frames would bring a request and 11808 would not.
  if (decoder.bufferedFrames() >= decoder.capacity() - decoder.largestSupply()) return false;
  auto* sound = static_cast<SoundObject*>(m_sound);
  auto* buffer = static_cast<ByteArrayObject*>(sound->sampleBuffer());
  if (!buffer) return false;
  // Rewound so that the position after the dispatch is the number of bytes the listeners wrote.
  buffer->setPosition(0);
  PlayerAvmCore* player = PlayerAvmCore::of(core());
  const int32_t asked = player->parts().clock.milliseconds();
  sound->dispatchSampleDataEvent(core()->internLatin1("sampleData"), false, false,
                                 double(decoder.eventPosition()), buffer);
  const uint32_t written = buffer->position();
  // A frame takes 8 bytes, so 12 written bytes are refused (12 % 8 is 4), as is a buffer longer
  // than 65536 bytes, or 8192 frames. The decoder is ended before the throw, so a generator that
  // failed this way is not asked again.
  if (written % 8 != 0 || buffer->length() > 65536) {
    decoder.setEnded();
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    PlayerAvmCore::of(core())->throwPlayerError(top->rangeErrorClass(), kParametersInvalidError);
  }
  if (written > 0) {
    const int32_t outputFrames = m_mix ? m_mix->bufferCount() * m_mix->framesPerBuffer44k() : 0;
    decoder.consume({buffer->file().data(), written}, outputFrames);
    sound->clearBuffering();
  }
  // The supply lasts its frames of 44.1 kHz from the request (the single
  // precision of the record's arithmetic kept).
  player::SoundActivity& activity = player->parts().soundActivity;
  // The factor is the milliseconds in one frame: 2048 frames asked for at 1000 ms last until about
  // 1046.4 ms. Counting from the time before the dispatch keeps slow listeners from pushing the
  // due time back.
  activity.soundDueUntil(double(float(asked) + float(written / 8) * 0.022675738f));
  activity.noteActivity(player->parts().clock.milliseconds());
  // A short supply is the last one. Its samples were consumed above, so they still count; an empty
  // supply ends the generator with nothing added.
  if (written < uint32_t(media::CScriptDecomp::kFullSupplyFrames) * 8) {
    decoder.setEnded();
    return false;
  }
  return true;
}

void SoundChannelObject::releaseChannel(bool locked) {
  media::CSoundChannel* channel = m_channel;
  if (!channel) return;
  {
    std::optional<platform::CriticalSectionScope> lock;
    if (locked && m_mix) lock.emplace(m_mix->soundLock());
    // The back link goes first, so a channel that finished meanwhile is
    // not handed to the player for a completion after the stop.
    if (channel->scriptObject == this) {
      // A link that is already null means deliverCompletion has dropped the back link, so it is
      // not dropped twice.
      channel->scriptObject = nullptr;
      release();
    }
    channel->stop();
    channel->release();
  }
  // Cleared because this object's reference is gone; position() now falls back to m_lastPosition
  // and the peaks read 0.
  m_channel = nullptr;
}

void SoundChannelObject::releaseSound() {
  gc::releaseRCPointer(&m_sound);
  m_sound = nullptr;
}

// Takes over one reference to the channel and gives it back at the end, even when no object is
// linked any more. m_channel stays set, so the position can still be read after completion.
void SoundChannelObject::deliverCompletion(media::CSoundChannel* channel) {
  auto* object = dynamic_cast<SoundChannelObject*>(channel->scriptObject);
  if (object) {
    // The back link keeps the object counted while its listeners run.
    object->dispatchSimpleEvent(p::cls::Event, object->core()->internLatin1("soundComplete"), false, false);
    // A listener may have stopped the channel, which already unlinked it. Releasing again without
    // this test could drop the back link of a newer channel.
    if (channel->scriptObject == object) {
      channel->scriptObject = nullptr;
      object->release();
    }
  }
  channel->release();
}

double SoundChannelObject::position() {
  const media::CSoundChannel* channel = m_channel;
  // Without a channel the answer is the position last read while there was one, not one taken at
  // the stop.
  if (!channel) return m_lastPosition;
  const int32_t shift = channel->sound ? media::soundRateShift(channel->sound->format) : 0;
  // The shift brings the sound's own frames to 44.1 kHz, the unit of inPoint. With a shift of 1,
  // 22050 played frames and an inPoint of 4410 give 48510 frames, or 1100 ms. Widening to 64 bits
  // before the shift keeps long playback from overflowing.
  const double frames44k =
      double(int64_t(channel->framesPlayed.load(std::memory_order_relaxed)) << shift) + channel->inPoint;
  m_lastPosition = frames44k / 44.1;
  return m_lastPosition;
}

double SoundChannelObject::leftPeak() {
  if (!m_channel) return 0;
  // Reading a peak also requests it, so the first read returns whatever the channel held before
  // the request. A stored 32768 reads as 0.5.
  m_channel->wantsPeaks.store(true, std::memory_order_relaxed);
  return m_channel->leftPeak.load(std::memory_order_relaxed) * kPeakScale;
}

double SoundChannelObject::rightPeak() {
  if (!m_channel) return 0;
  m_channel->wantsPeaks.store(true, std::memory_order_relaxed);
  return m_channel->rightPeak.load(std::memory_order_relaxed) * kPeakScale;
}

ScriptObject* SoundChannelObject::soundTransform() {
  if (m_channel && m_channel->transform) {
    // The channel's transform is copied under the mix's sound lock, which is let go before the
    // script object is constructed.
    std::optional<platform::CriticalSectionScope> lock;
    if (m_channel->mix) lock.emplace(m_channel->mix->soundLock());
    m_transform = *m_channel->transform;
  }
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // Each read makes a new object, so changing the result does not alter the sound until it is set
  // again.
  ScriptObject* made = top->constructWithSignature(top->getClassById(p::cls::SoundTransform));
  xformToTransform(m_transform, *static_cast<SoundTransformObject*>(made));
  return made;
}

void SoundChannelObject::setSoundTransform(ScriptObject* transform) {
  if (!transform)
    static_cast<PlayerToplevel*>(toplevel())->checkNullArgument(kNullObjectAtom, "soundChannel");
  // Kept even without a channel, so the next startPlayback applies it.
  m_transform = transformToXform(*static_cast<SoundTransformObject*>(transform));
  if (m_channel) m_channel->setTransform(m_transform);
}

void SoundChannelObject::stop() {
  // The decoder is reached through m_channel, so it has to be ended before the channel is
  // released.
  if (media::CScriptDecomp* decoder = scriptDecoder()) decoder->setEnded();
  releaseChannel(true);
  releaseSound();
}

}  // namespace velmora
