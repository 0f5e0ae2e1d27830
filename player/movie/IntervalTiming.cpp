// The interval manager (see the header). The table has 127 chains and the
// key of an interval is its id, so a walk fires due intervals in ascending
// order of id modulo 127, the newest first within a chain: id 127 fires
// before id 1.
#include "player/movie/IntervalTiming.h"

#include <algorithm>
#include <vector>

#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityContext.h"
#include "player/util/SavedFlag.h"

namespace player {

namespace {

IntervalMgr::Interval* intervalOf(uintptr_t value) { return reinterpret_cast<IntervalMgr::Interval*>(value); }

}  // namespace

IntervalMgr::Interval::Interval(IntervalPlayer* owningPlayer, double delayMs, bool repeats, const void* movie,
                                SecurityContext* context)
    : delay(delayMs),
      player(owningPlayer),
      owner(movie),
      lastTime(owningPlayer->milliseconds()),
      repeat(repeats ? 1 : 0),
      securityContext(context) {}

// With a root frame interval of 40 ms and the clamp flag set, a delay of 1 ms becomes 4 ms while a
// delay of 25 ms stays as it is. isShort compares the raw delay, so the clamp does not change
// which intervals count as short.
double IntervalMgr::Interval::effectiveDelay() const {
  if (!player->fastTimerLimit()) return delay;
  return std::max(delay, 0.1 * player->rootFrameInterval());
}

void IntervalMgr::Interval::accumulateShortTiming(double* earliest, double* smallestPeriod) const {
  if (!isShort() || dead) return;
  const double effective = effectiveDelay();
  // The sum is taken in 64 bits, so unlike lastTime itself it does not wrap. The fraction of the
  // delay is dropped, as in reschedule.
  const double due = static_cast<double>(static_cast<int64_t>(lastTime) + static_cast<uint32_t>(effective));
  *earliest = std::min(*earliest, due);
  *smallestPeriod = std::min(*smallestPeriod, effective);
}

void IntervalMgr::Interval::reschedule() {
  const int32_t now = player->milliseconds();
  const auto period = static_cast<uint32_t>(effectiveDelay());
  // The clock wraps like the player's: the sums are taken in 32 bits.
  lastTime = static_cast<int32_t>(static_cast<uint32_t>(lastTime) + period);
  // With a base of 1000 and a period of 100, a firing at 1150 moves the base to 1100 and the next
  // one falls due at 1200, so small delays do not add up. At 1350 the base becomes 1350 instead,
  // which drops the missed periods rather than firing them in a burst.
  if (now > static_cast<int32_t>(static_cast<uint32_t>(lastTime) + period)) lastTime = now;
}

void IntervalMgr::Interval::checkAndFire(bool shortOnly, int32_t passCount) {
  if (dead) return;
  const double frame = player->rootFrameInterval();
  if (shortOnly && delay > frame) return;
  // The target is tested before the due time, so an interval whose target is gone dies at the
  // first pass that considers it, even if it is not yet due.
  if (!checkTarget()) dead = 1;
  if (dead) return;
  // A tenth of a frame bounds every period here, whatever the clamp flag says.
  const auto threshold = static_cast<int32_t>(std::max(0.1 * frame, delay));
  if (static_cast<int64_t>(player->milliseconds()) < static_cast<int64_t>(lastTime) + threshold) return;
  // The pass number advances only after a walk, so equal numbers mean the interval was added since
  // the last advance. A callback may add it to a chain the walk has still to reach.
  if (createdPass == passCount && delay == 0) return;
  fire();
}

void IntervalMgr::IntervalCookies::releaseEntry(uintptr_t, uintptr_t value) { delete intervalOf(value); }

IntervalMgr::IntervalMgr(IntervalPlayer* owner) : m_player(owner) {}

IntervalMgr::~IntervalMgr() {
  m_walking = false;
  clearAll();
}

uintptr_t IntervalMgr::keyOf(double id) {
  // Ids are whole numbers from 1 up; the key is the id as a 32-bit word.
  return static_cast<uint32_t>(static_cast<int32_t>(id));
}

bool IntervalMgr::addInterval(Interval* interval, double* outId) {
  *outId = 0;
  interval->createdPass = m_passCount;
  const uintptr_t key = keyOf(m_nextId);
  uintptr_t existing = 0;
  // Dead intervals count towards the limit until they are swept. A refused add leaves m_nextId
  // unchanged, so the next add tries the same id.
  if (m_table.count() >= kMaxIntervals || m_table.lookup(key, &existing) ||
      !m_table.insert(key, reinterpret_cast<uintptr_t>(interval))) {
    delete interval;
    return false;
  }
  *outId = m_nextId;
  m_nextId += 1.0;
  if (interval->isShort()) {
    ++m_shortCount;
    // The count was made against another frame interval, so adding one to it proves nothing; 0
    // forces a recount.
    if (m_frameInterval != m_player->rootFrameInterval()) m_frameInterval = 0;
  }
  return true;
}

// A cleared interval is still found until the sweep removes it, so callers that need a live one
// must test dead themselves.
IntervalMgr::Interval* IntervalMgr::findInterval(double id) const {
  uintptr_t value = 0;
  return m_table.lookup(keyOf(id), &value) ? intervalOf(value) : nullptr;
}

bool IntervalMgr::hasInterval(double id) const { return findInterval(id) != nullptr; }

bool IntervalMgr::clearInterval(double id) {
  Interval* interval = findInterval(id);
  if (!interval || interval->dead) return false;
  // Only the flag changes here, so a callback may clear the very interval whose fire is still
  // running.
  interval->dead = 1;
  return true;
}

// False also covers an unknown or dead id, an interval without a context and a null caller, so it
// does not promise that clearInterval will succeed.
bool IntervalMgr::isClearRefused(double id, const SecurityContext* caller) const {
  const Interval* interval = findInterval(id);
  if (!interval || interval->dead || !interval->securityContext) return false;
  return caller && !caller->canAccess(interval->securityContext, 1);
}

void IntervalMgr::removeOwner(const void* movie) {
  struct Visit {
    const void* movie;
  } visit{movie};
  m_table.forEachValue(
      [](uintptr_t value, void* user) {
        Interval* interval = intervalOf(value);
        if (interval->owner != static_cast<Visit*>(user)->movie) return;
        interval->ownerRemoved();
        interval->dead = 1;
      },
      &visit);
  if (!m_walking) sweep();
}

void IntervalMgr::walk(bool shortOnly) {
  struct Visit {
    bool shortOnly;
    int32_t passCount;
  } visit{shortOnly, m_passCount};
  m_table.forEachEntry(
      [](uintptr_t, uintptr_t value, void* user) {
        auto* v = static_cast<Visit*>(user);
        intervalOf(value)->checkAndFire(v->shortOnly, v->passCount);
        return true;
      },
      &visit);
}

void IntervalMgr::doIntervals() {
  if (m_busy) return;
  SavedFlag busy(m_busy, true);
  {
    // This scope ends before the sweep, while m_busy stays set through it and keeps another pass
    // from starting.
    SavedFlag walking(m_walking, true);
    walk(false);
  }
  sweep();
  ++m_passCount;
}

// This pass does not sweep: what dies in it stays in the table, skipped by later walks, until a
// sweep runs.
void IntervalMgr::doShortIntervals() {
  if (m_busy) return;
  SavedFlag busy(m_busy, true);
  SavedFlag walking(m_walking, true);
  if (m_frameInterval != m_player->rootFrameInterval()) countShortIntervals();
  if (m_shortCount == 0) return;
  walk(true);
  ++m_passCount;
}

void IntervalMgr::countShortIntervals() {
  m_frameInterval = m_player->rootFrameInterval();
  int32_t count = 0;
  m_table.forEachValue(
      [](uintptr_t value, void* user) {
        if (intervalOf(value)->isShort()) ++*static_cast<int32_t*>(user);
      },
      &count);
  m_shortCount = count;
}

double IntervalMgr::nextWakeup(double* smallestPeriod) {
  double earliest = kNever, smallest = kNever;
  {
    // A callback may ask for the next wakeup in mid-walk. Resetting the flag to false instead of
    // its old value would let removeOwner sweep under that walk.
    const bool outer = m_walking;
    m_walking = true;
    struct Minima {
      double* earliest;
      double* smallest;
    } minima{&earliest, &smallest};
    m_table.forEachValue(
        [](uintptr_t value, void* user) {
          auto* m = static_cast<Minima*>(user);
          intervalOf(value)->accumulateShortTiming(m->earliest, m->smallest);
        },
        &minima);
    m_walking = outer;
  }
  // The two minima may come from different intervals: bases 1000 and 990 with effective delays 30
  // and 35 give an earliest time of 1025 and a smallest period of 30.
  if (smallestPeriod) *smallestPeriod = smallest;
  return earliest;
}

// Must run before the interval is deleted, as it reads the delay.
void IntervalMgr::forgetShort(const Interval* interval) {
  if (!interval->isShort()) return;
  --m_shortCount;
  if (m_frameInterval != m_player->rootFrameInterval()) m_frameInterval = 0;
}

void IntervalMgr::sweep() {
  // Keys are gathered first so that no entry is removed while the table is being iterated.
  std::vector<uintptr_t> deadKeys;
  m_table.forEachEntry(
      [](uintptr_t key, uintptr_t value, void* user) {
        if (intervalOf(value)->dead) static_cast<std::vector<uintptr_t>*>(user)->push_back(key);
        return true;
      },
      &deadKeys);
  for (uintptr_t key : deadKeys) {
    uintptr_t value = 0;
    // m_walking is false here, so removeOwner called during an earlier removal can start a nested
    // sweep that has already taken this key.
    if (!m_table.lookup(key, &value)) continue;
    Interval* interval = intervalOf(value);
    // Completions refer to the interval by pointer, so they are cancelled while it still exists.
    m_player->cancelCompletions(interval);
    forgetShort(interval);
    m_table.remove(key);  // deletes the interval
  }
}

void IntervalMgr::clearAll() {
  if (m_walking || m_busy) {
    // A callback cleared everything: the walk still holds an entry, so the
    // intervals only die here and go at the sweep after the walk.
    m_table.forEachValue([](uintptr_t value, void*) { intervalOf(value)->dead = 1; }, nullptr);
    return;
  }
  m_table.forEachValue(
      [](uintptr_t value, void* user) {
        static_cast<IntervalPlayer*>(user)->cancelCompletions(intervalOf(value));
      },
      m_player);
  m_table.removeAll();
  // Zero holds for an empty table under any frame interval, so m_frameInterval needs no reset.
  m_shortCount = 0;
}

}  // namespace player
