// The classic Sound natives (id 500, see the header). Every method but the
// constructor runs after one prologue: the numbers of the first two
// arguments, then the scope: the private level's movie of a loaded sound,
// else the target timeline the record's path names now (none: the call
// does nothing), else the player itself. The scope's transform is the
// timeline's sound transform or the player's global one; the setters and
// stop need the running code to reach the scope's context.
#include "classic/natives/SoundNatives.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "classic/natives/ClassicNatives.h"
#include "classic/natives/ClassicSoundHost.h"
#include "classic/natives/ClassicSoundRecord.h"
#include "classic/natives/NativeConversions.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"
#include "player/display/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"

namespace classic {

namespace {

// Sound handles and durations are counted at this rate whatever the rate of the sound itself;
// soundDuration scales lower rates up to it.
constexpr double kSamplesPerSecond = 44100.0;
// The accessors that attach and load install once per prototype: "id3"
// alone, then "duration" (9, 10) and "position" (11, 12) as a list.
constexpr char kTimingAccessors[] = "duration\0position\0";
// Request flags of a sound load: a private level's event sound, or a
// streamed one.
constexpr uint32_t kEventSoundLoad = 0x1100, kStreamedSoundLoad = 0x1900;

// Where the call acts. levelMovie is the private level's movie, target the
// timeline the record's path names; transformOwner is the timeline whose
// sound transform the scope reads (null: the player's global one).
struct SoundScope {
  player::ScriptPlayer* levelMovie = nullptr;
  player::ScriptThread* target = nullptr;
  player::ScriptThread* transformOwner = nullptr;
  player::SecurityContext* context = nullptr;
  bool checked = true;  // the setters and stop need access to the context
};

// The state of one call, built by classicSoundNatives and passed to the method bodies. It refers
// to the record without owning it, and a0 and a1 stay 0 when the argument is missing.
struct SoundCall {
  ClassicNativeCall* call;
  ClassicSoundHost& host;
  ScriptObject* self;
  ClassicSoundRecord& record;
  SoundScope scope;
  double a0 = 0, a1 = 0;

  ClassicCalls& calls() { return call->player->calls(); }
  ClassicPlayerServices& services() { return call->player->services(); }
  // The timeline a method acts on when it has no scope of its own.
  player::ScriptThread* scopeTimeline() {
    // A private level's movie wins over the target, and the root timeline stands in when there is
    // neither.
    if (scope.levelMovie) return scope.levelMovie;
    return scope.target ? scope.target : host.rootTimeline();
  }
  // The record's sound character in the timeline's movie, when it is one.
  const player::CharacterDefinition* soundIn(player::ScriptThread* timeline) {
    // The range test comes before the cast to 16 bits; without it an id of 65537 would find
    // character 1.
    if (!timeline || !timeline->movie() || record.soundId < 0 || record.soundId > 0xFFFF) return nullptr;
    return timeline->movie()->findCharacter(uint16_t(record.soundId));
  }
};

// A value's text (none for no text).
std::optional<std::string> soundText(ClassicCalls& calls, const ScriptAtom& value) {
  // The converted text belongs to the caller, so it is copied and then freed here.
  char* text = calls.atomToNewText(value);
  if (!text) return std::nullopt;
  std::string out(text);
  gc::freeIfNotNull(text);
  return out;
}

media::SoundXform readSoundTransform(SoundCall& c) {
  if (!c.scope.transformOwner) return c.host.globalTransform();
  const int32_t* t = c.scope.transformOwner->soundState()->transform;  // volume, ll, lr, rl, rr
  return {t[0], t[1], t[2], t[3], t[4]};
}

void writeSoundTransform(SoundCall& c, const media::SoundXform& x) {
  if (!c.scope.transformOwner) {
    c.host.setGlobalTransform(x);
    return;
  }
  int32_t* t = c.scope.transformOwner->soundState()->transform;
  // The order must match the one readSoundTransform uses: volume, ll, lr, rl, rr.
  const int32_t values[5] = {x.volume, x.ll, x.lr, x.rl, x.rr};
  for (int i = 0; i < 5; ++i) t[i] = values[i];
}

// False: the record's target names no timeline now, and the call does
// nothing at all.
bool resolveSoundScope(SoundCall& c) {
  SoundScope& s = c.scope;
  // The root context is the default and stays in force when the record has no target path, so
  // setters on the player's global transform are checked against it.
  s.context = c.host.rootContext();
  if (c.record.level >= 0) s.levelMovie = c.host.privateMovie(c.record.level);
  if (s.levelMovie) {
    s.transformOwner = s.levelMovie;
    // A loaded sound acts on its own private movie, so the access check is dropped for it.
    s.checked = false;
    return true;
  }
  // No path means the player itself. An empty path is still a path and is looked up like others.
  if (!c.record.targetPath) return true;
  s.target = c.host.findTargetTimeline(c.record.targetPath->c_str(), c.call->timeline);
  if (!s.target) return false;
  s.transformOwner = s.target;
  s.context = c.host.timelineContext(s.target);
  return true;
}

void installSoundAccessors(SoundCall& c) {
  ScriptObject* prototype = c.self->getPrototype();
  // The flag on the prototype keeps a second attach or load from installing the accessors again;
  // sounds that share the prototype share them.
  if (!prototype || (prototype->objectFlags() & ScriptObject::kHasNativeAccessorList)) return;
  prototype->addNativeAccessorNamed("id3", &soundPropertyAccessor,
                                    reinterpret_cast<void*>(uintptr_t(kSoundGetId3)),
                                    reinterpret_cast<void*>(uintptr_t(kSoundGetPan)), 0);
  updateSoundId3(*c.call->player, c.self, {}, 0);
  prototype->addNativeAccessorList(kTimingAccessors, &soundPropertyAccessor, kSoundGetDuration);
}

// Reads the pan back from the gains soundSetPan writes. A pan of 30 is stored as ll 70 and read as
// 100 - 70 = 30; a pan of -30 is stored as rr 70 and read as 70 - 100 = -30. The left gain is
// looked at first, and signs are dropped, so a pan of 150, stored as ll -50, reads back as 50.
int32_t soundPanOf(const media::SoundXform& x) {
  if (x.ll != 100) return 100 - std::abs(x.ll);
  if (x.rr != 100) return std::abs(x.rr) - 100;
  return 0;
}

void soundSetPan(SoundCall& c) {
  const int32_t p = truncateSaturated(c.a0);
  media::SoundXform x = readSoundTransform(c);
  // Pan lowers the gain of the opposite side only and leaves that of the near side at 100. The
  // cross gains are reset to 0, so a mix made with soundSetTransform is lost, while the volume
  // read above is kept.
  x.ll = p > 0 ? 100 - p : 100;
  x.rr = p < 0 ? 100 + p : 100;
  x.lr = x.rl = 0;
  writeSoundTransform(c, x);
}

void soundGetTransform(SoundCall& c) {
  const media::SoundXform x = readSoundTransform(c);
  ScriptObject* object = c.call->player->newPlainObject();
  if (!object) return;
  // The object goes into the result before it is filled, so it is referenced while its properties
  // are set.
  ScriptAtom::setObject(c.call->result, object, c.services());
  const struct {
    const char* name;
    int32_t value;
  } gains[] = {{"ll", x.ll}, {"lr", x.lr}, {"rr", x.rr}, {"rl", x.rl}};
  for (const auto& g : gains) object->setNumberNamed(g.name, g.value);
  c.call->player->setInstanceOfGlobalClass(object, "Object", false);
}

void soundSetTransform(SoundCall& c) {
  if (c.call->argc < 1) return;
  ScriptObject* gains = c.calls().toObject(c.call->argv[0]);
  if (!gains) return;
  HeldAtom hold;
  ScriptAtom::setObject(hold.atom, gains, c.services());
  // Starting from the current transform lets gains the object does not name keep their values; the
  // volume is never taken from the object.
  media::SoundXform x = readSoundTransform(c);
  const struct {
    const char* name;
    int32_t media::SoundXform::*gain;
  } names[] = {{"ll", &media::SoundXform::ll},
               {"lr", &media::SoundXform::lr},
               {"rr", &media::SoundXform::rr},
               {"rl", &media::SoundXform::rl}};
  for (const auto& n : names) {
    ScriptProperty* property = gains->findVariableNamed(n.name);
    if (!property) continue;
    // A held copy of the value is converted, since the conversion can run script that changes or
    // removes the property.
    HeldAtom value;
    ScriptAtom::assign(value.atom, property->valueAtom());
    x.*n.gain = nativeInteger(c.calls(), value.atom);
  }
  writeSoundTransform(c, x);
}

void soundStop(SoundCall& c) {
  const std::optional<std::string> name =
      c.call->argc > 0 ? soundText(c.calls(), c.call->argv[0]) : std::optional<std::string>();
  player::ScriptThread* timeline = c.scope.target;
  if (c.record.level >= 0) {
    timeline = c.scope.levelMovie;
    // Both play flags are cleared, so the level's movie is no longer marked as playing.
    if (timeline) timeline->flags &= ~(player::ScriptThread::kPlaying | player::ScriptThread::kPlayingCopy);
  }
  const char* exportName = name ? name->c_str() : nullptr;
  // Without a timeline a name stops that export's sounds on the root timeline, and no name stops
  // all sounds of the player.
  if (!timeline) {
    if (exportName) c.host.stopTimelineSounds(c.host.rootTimeline(), exportName);
    else c.host.stopAllSounds();
    return;
  }
  // Only a stop without a name ends the stream sound as well; a named stop leaves it playing.
  if (!exportName) timeline->stopStreamSound();
  c.host.stopTimelineSounds(timeline, exportName);
}

void soundAttach(SoundCall& c) {
  if (c.call->argc < 1) return;
  const std::optional<std::string> name = soundText(c.calls(), c.call->argv[0]);
  if (!name) return;
  // The name is looked up in the target's movie, or in the root movie for a record that has a
  // private level or no target.
  player::ScriptThread* where = c.record.level < 0 && c.scope.target ? c.scope.target : c.host.rootTimeline();
  player::ScriptPlayer* movie = where ? where->movie() : nullptr;
  const player::CharacterDefinition* found = movie ? movie->findExportedCharacter(name->c_str()) : nullptr;
  // An unknown name leaves the record with the sound it had before.
  if (!found) return;
  c.record.soundId = found->id;
  installSoundAccessors(c);
}

// The movie's frame length and frames loaded, as start() on a streamed
// sound load reads them.
double streamFrameMilliseconds(const player::ScriptPlayer& movie) {
  // A movie without a frame rate gives 0, which streamedSoundStart refuses, so start then does
  // nothing.
  return movie.frameRate > 0 ? 1000.0 / movie.frameRate : 0.0;
}

int32_t streamFramesLoaded(const player::ScriptPlayer& movie) {
  // The last loaded frame counts from 0, so 4 means five frames. A negative value stands for the
  // whole frame count.
  return movie.lastLoadedFrame < 0 ? movie.frameCount : movie.lastLoadedFrame + 1;
}

void soundStart(SoundCall& c) {
  if (c.record.soundId == -1) return;
  player::ScriptPlayer* level = c.scope.levelMovie;
  // A streamed load is played by moving its movie to the frame for the start time, and the second
  // argument plays no part. Other sounds are handed to the host as event sounds with both
  // arguments.
  if (level && (level->requestFlags & player::kRequestStreamSound)) {
    const auto placed = streamedSoundStart(c.a0, streamFrameMilliseconds(*level), streamFramesLoaded(*level));
    if (!placed) return;
    // The handle is set to the start offset in samples, which is what soundPosition converts to
    // milliseconds.
    c.self->setSoundHandle(placed->soundWord);
    level->gotoFrameAndStop(placed->frame);
    level->play(false);
    return;
  }
  player::ScriptThread* timeline = c.scopeTimeline();
  if (!timeline) return;
  c.host.startEventSound(timeline, c.self, c.record.soundId, c.a0, truncateSaturated(c.a1));
}

// Gives milliseconds, rounded to the nearest. A sound character in the scope's movie is measured
// from its sample count; failing that, a private level answers with its MP3 duration, and other
// scopes leave the result unset.
void soundDuration(SoundCall& c) {
  if (c.record.soundId == -1) return;
  const player::CharacterDefinition* sound = c.soundIn(c.scopeTimeline());
  if (sound && sound->kind == player::kSoundCharacter) {
    const player::StreamFormat& format = sound->kindData.sound;
    // The two rate bits give 0 to 3, and each step below 3 doubles the count. At 22050 a second
    // the bits are 2 and the shift is 1, so 22050 samples become 44100, which is 1000 ms.
    const int32_t shift = 3 - ((format.format >> 2) & 3);  // 5512, 11025, 22050 or 44100 a second
    const double samples = double(uint32_t(format.sampleCount)) * double(1 << shift);
    ScriptAtom::setNumber(c.call->result, std::trunc(samples * 1000.0 / kSamplesPerSecond + 0.5),
                          c.services());
    return;
  }
  if (c.scope.levelMovie)
    ScriptAtom::setNumber(c.call->result, std::trunc(c.scope.levelMovie->mp3DurationTotal * 1000.0 + 0.5),
                          c.services());
}

void soundPosition(SoundCall& c) {
  if (c.record.soundId == -1) return;
  // The handle counts samples: 66150 gives 1500 ms.
  double p = std::trunc(double(c.self->soundHandle()) / kSamplesPerSecond * 1000.0 + 0.5);
  if (player::ScriptPlayer* level = c.scope.levelMovie) {
    const double ms = level->mp3DurationTotal * 1000.0;
    // The position is not allowed past the known duration: with 1234.6 ms in total, 1300 becomes
    // 1235. A duration of 0 sets no limit.
    if (ms != 0 && std::trunc(ms) < p) p = std::trunc(ms + 0.5);
    ScriptAtom::setNumber(c.call->result, p, c.services());
    return;
  }
  const player::CharacterDefinition* sound =
      c.soundIn(c.scope.target ? c.scope.target : c.host.rootTimeline());
  if (sound && sound->kind == player::kSoundCharacter) ScriptAtom::setNumber(c.call->result, p, c.services());
}

void soundLoad(SoundCall& c) {
  if (c.call->argc < 1) return;
  const std::optional<std::string> url = soundText(c.calls(), c.call->argv[0]);
  if (!url) return;
  // The id lets start, duration and position pass their test for -1; soundIn then looks for
  // character 1 in the level's movie.
  c.record.soundId = 1;
  // Streaming needs exactly two arguments; a third one makes it an event sound load.
  const bool streamed = c.call->argc == 2 && c.calls().atomToBoolean(c.call->argv[1]);
  // A reload gives back the old level and drops its tags before a new level is taken, so the
  // record holds one level at a time and shows no tags of the earlier sound.
  if (c.record.level >= 0) {
    c.host.releasePrivateMovie(c.record.level);
    c.record.id3v1.reset();
    c.record.id3v2.reset();
  }
  c.record.level = c.host.takePrivateLevel();
  installSoundAccessors(c);
  // A refused URL starts no load; the script hears of it at once through onLoad(false). The record
  // already has its new level by then.
  if (c.host.classifySoundUrl(url->c_str()) != 1) {
    HeldAtom refused, ignored;
    ScriptAtom::setBoolean(refused.atom, false);
    callObjectHandler(*c.call->player, c.self, "onLoad", refused.atom, ignored.atom);
    return;
  }
  c.host.startSoundLoad(url->c_str(), c.self, c.record.level, streamed ? kStreamedSoundLoad : kEventSoundLoad,
                        c.record.policyCheck);
}

void soundBytesLoaded(SoundCall& c) {
  const player::ScriptPlayer* level = c.scope.levelMovie;
  if (!level) return;
  const int64_t received = level->loadedByteCount();
  const int64_t total = level->expectedLength > 0 ? level->expectedLength : level->declaredLength;
  // The scan position is used when it has reached or passed the received count. The result is then
  // held to the total: 1200 of 1000 reads as 1000, and a file that is wholly present reads as the
  // total even if the count is lower.
  int64_t n = level->scanPosition > 0 && level->scanPosition >= received ? level->scanPosition : received;
  if (total > 0 && (n > total || level->wholeFilePresent())) n = total;
  ScriptAtom::setNumber(c.call->result, double(n), c.services());
}

void soundBytesTotal(SoundCall& c) {
  const player::ScriptPlayer* level = c.scope.levelMovie;
  const int64_t total =
      level ? (level->expectedLength > 0 ? level->expectedLength : level->declaredLength) : 0;
  // An unknown total leaves the result unset instead of giving 0.
  if (total > 0) ScriptAtom::setNumber(c.call->result, double(total), c.services());
}

void soundId3(SoundCall& c) {
  if (c.record.soundId == 0) return;
  player::ScriptThread* timeline = c.scope.levelMovie ? c.scope.levelMovie : c.scope.target;
  const player::CharacterDefinition* sound = nullptr;
  if (timeline) {
    sound = c.soundIn(timeline);
    // With neither a sound character nor tags in the record there is nothing to report, and the
    // access check is not reached.
    if (!sound && !c.record.id3v1 && !c.record.id3v2) return;
    player::SecurityContext* context = c.host.timelineContext(timeline);
    player::SecurityContext* current = c.host.currentContext();
    // Tags are given out only to code in the timeline's own context or with access to it. This
    // check is made here because the method table does not ask for one.
    if (!context || (context != current && !c.host.mayAccess(current, context))) return;
  } else {
    sound = c.soundIn(c.host.rootTimeline());
  }
  soundId3Object(*c.call->player, c.record, sound, c.call->result);
}

// `new` gives an object receiver; a primitive's wrapper never becomes a
// Sound.
void constructSound(ClassicNativeCall* call, ScriptObject* self) {
  if (!call->isConstructing || call->thisValue.kind() != kAtomObject) return;
  auto* record = new ClassicSoundRecord;
  if (ClassicSoundHost* host = call->player->host().sounds()) record->host = host->cell();
  const ScriptAtom& target = call->arg(0);
  if (call->argc > 0 && target.kind() != kAtomUndefined && target.kind() != kAtomNull)
    record->targetPath = soundText(call->player->calls(), target).value_or("");
  // From here the object holds the record, and releaseSoundRecord is what gives it up. The target
  // path is stored as text and resolved again on each call, so the timeline may come and go.
  self->replaceNativeData(ScriptObject::kSoundKind, record, releaseSoundRecord);
}

// The methods after the prologue, by index (none: the index does nothing).
using SoundMethodBody = void (*)(SoundCall&);
struct SoundMethodEntry {
  int32_t index;
  SoundMethodBody body;
  bool checked;  // runs only when the running code reaches the scope
};
// A method that changes a transform or stops sounds has to be marked checked here;
// classicSoundNatives makes the access check from this mark, not the bodies.
constexpr SoundMethodEntry kSoundMethods[] = {
    {kSoundGetPan,
     [](SoundCall& c) {
       ScriptAtom::setNumber(c.call->result, soundPanOf(readSoundTransform(c)), c.services());
     },
     false},
    {kSoundGetTransform, soundGetTransform, false},
    {kSoundGetVolume,
     [](SoundCall& c) { ScriptAtom::setNumber(c.call->result, readSoundTransform(c).volume, c.services()); },
     false},
    {kSoundSetPan, soundSetPan, true},
    {kSoundSetTransform, soundSetTransform, true},
    {kSoundSetVolume,
     [](SoundCall& c) {
       media::SoundXform x = readSoundTransform(c);
       // The volume is not limited to 0 to 100; it is only cut to a whole number.
       x.volume = truncateSaturated(c.a0);
       writeSoundTransform(c, x);
     },
     true},
    {kSoundStop, soundStop, true},
    {kSoundAttach, soundAttach, false},
    {kSoundStart, soundStart, false},
    {kSoundGetDuration, soundDuration, false},
    {kSoundGetPosition, soundPosition, false},
    {kSoundLoad, soundLoad, false},
    {kSoundBytesLoaded, soundBytesLoaded, false},
    {kSoundBytesTotal, soundBytesTotal, false},
    {kSoundsInaccessible,
     [](SoundCall& c) {
       ScriptAtom::setBoolean(c.call->result, c.host.hasInaccessibleSounds(c.host.currentContext()));
     },
     false},
    {kSoundGetPolicyCheck, [](SoundCall& c) { ScriptAtom::setBoolean(c.call->result, c.record.policyCheck); },
     false},
    {kSoundSetPolicyCheck,
     [](SoundCall& c) {
       if (c.call->argc > 0) c.record.policyCheck = c.calls().atomToBoolean(c.call->argv[0]);
     },
     false},
    {kSoundGetId3, soundId3, false},
};

}  // namespace

std::optional<StreamedSoundStart> streamedSoundStart(double seconds, double frameMs, int32_t framesLoaded) {
  // Written this way round so that NaN is refused along with zero and negative lengths.
  if (!(frameMs > 0)) return std::nullopt;
  // Example with 100 ms frames and 50 loaded: 2 seconds is 20 frames, so the start is frame 19,
  // counted from 0, and the offset is 100 * 20 * 44.1 = 88200 samples. With only 10 loaded, the
  // start falls back to frame 9 and 44100 samples. Frame 0 has offset 0.
  int32_t frame = truncateSaturated(seconds * 1000.0 / frameMs);
  frame = frame > 0 ? frame - 1 : 0;
  if (frame >= framesLoaded - 1) frame = framesLoaded - 1;
  if (frame < 0) frame = 0;  // nothing loaded yet: the first frame
  const double word = frameMs * double(frame == 0 ? 0 : frame + 1) * kSamplesPerSecond / 1000.0;
  return StreamedSoundStart{frame, uint32_t(word)};
}

void classicSoundNatives(ClassicNativeCall* call) {
  ScriptObject* self = call->player->calls().toObject(call->thisValue);
  if (!self) return;
  // The receiver is held for the whole call, since conversions and handlers can run script that
  // drops it.
  HeldAtom hold;
  ScriptAtom::setObject(hold.atom, self, call->player->services());
  // The constructor goes first because the object has no sound record yet, which the rest
  // requires.
  if (call->methodIndex == kSoundConstruct) {
    constructSound(call, self);
    return;
  }
  ClassicSoundRecord* record = soundRecordOf(self);
  ClassicSoundHost* host = call->player->host().sounds();
  if (!record || !host) return;
  SoundCall c{call, *host, self, *record, {}};
  ClassicCalls& calls = call->player->calls();
  // Both arguments are converted to numbers for each method, even one that wants text or an
  // object, so a script object's conversion can run here and again in the body.
  c.a0 = call->argc > 0 ? nativeNumber(calls, call->argv[0]) : 0;
  c.a1 = call->argc > 1 ? nativeNumber(calls, call->argv[1]) : 0;
  // The conversions ran script: the object's record may have changed.
  if (soundRecordOf(self) != record || !resolveSoundScope(c)) return;
  for (const SoundMethodEntry& m : kSoundMethods) {
    if (m.index != call->methodIndex) continue;
    // The check comes before the body, so a refused call changes nothing and leaves the result as
    // it was.
    if (m.checked && c.scope.checked && !host->mayAccess(host->currentContext(), c.scope.context)) return;
    m.body(c);
    return;
  }
}

}  // namespace classic
