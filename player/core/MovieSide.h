// MovieSide: what the movies ask of their player (MoviePlayerSeam
// and MovieSecuritySeam), before the player is made and while it lives.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "gc/roots/GCRoot.h"
#include "player/core/CorePlayer.h"
#include "player/core/MixPlayerSound.h"
#include "player/core/RootMovieSecurity.h"
#include "player/movie/MovieServices.h"
#include "player/movie/ScriptPlayer.h"
#include "player/runtime/ZVGlobals.h"

namespace player {

// What the movie asks of its player (its display list is the player's
// TimelineListSeam).
class MovieSide : public MoviePlayerSeam, public MovieSecuritySeam {
 public:
  explicit MovieSide(PlayerClock& clock) : m_clock(clock) {}
  bool isQuitting() const override { return quit; }
  void setQuitRequest() override { quit = true; }
  ScriptPlayer* rootMovie() const override { return root; }
  bool rootStarted() const override { return started; }
  int32_t& debuggerMode() override { return m_debuggerMode; }
  uint32_t milliseconds() const override { return static_cast<uint32_t>(m_clock.milliseconds()); }
  // The first root starts when load is done with it; a root loaded after
  // a player reset (a load into level 0) restarts the player's play here.
  void rootFirstFrameReady(ScriptPlayer*) override {
    started = true;
    if (restartRoot) restartRoot();
  }
  // The root's header comes while the movie is pushed, before the player:
  // its version is kept, and load lowers the player's API version by it.
  void rootHeaderVersion(int32_t version) override { rootVersion = version; }
  // The root's frame size, in whole pixels: the first root's comes before
  // the player, which load sizes from the movie itself; a root loaded into
  // level 0 later has its node placed now that its header is read, and
  // gives the size to the player, whose stage view takes it.
  void setContentSize(int32_t width, int32_t height) override {
    if (!corePlayer) return;
    if (placeRoot) placeRoot();
    corePlayer->setContentSize(width, height);
  }
  // The stream sound's buffer time in seconds: the player's (which scripts
  // set), the reader's default before the player is made.
  double soundBufferTime() const override {
    return corePlayer ? corePlayer->displayProperties().soundBufferTime()
                      : MoviePlayerSeam::soundBufferTime();
  }
  // The version of the running code (the action context's movie, else the
  // root), which sound channels and made movies follow: the player's once it
  // is made; the root's own header version before.
  int32_t effectiveMovieVersion() const override {
    if (corePlayer) return corePlayer->displayProperties().effectiveMovieVersion();
    return root && root->version ? root->version : MoviePlayerSeam::effectiveMovieVersion();
  }
  // The highest version the root movie may have: the runtime's when it
  // gives one, else the movie reader's own.
  int32_t maxMovieVersion() const override {
    return maxRootVersion ? *maxRootVersion : MoviePlayerSeam::maxMovieVersion();
  }
  // A movie's security context is settled. The root's notice comes while
  // the movie is pushed, before the player (and its heap) exist: it is
  // kept, and load hands it over once the player is made. Later notices
  // go to the player at once.
  void securityContextSettled(ScriptPlayer* movie, SecurityContext* context) override {
    if (corePlayer) {
      corePlayer->movieSecurityContextSettled(movie, context);
      return;
    }
    settledMovie = movie;
  }
  // The security set-up of the movies here. The first root's context is
  // made with the player, from the movie as pushed; a root loaded into
  // level 0 later finds or makes its own from its URL and FileAttributes,
  // never keeping the rights of the content it replaced, and the content
  // that asked for it must accept it (RootMovieSecurity.h): a refusal, or
  // the table's, refuses the load. Other movies keep what they have.
  bool setUpSecurity(ScriptPlayer* movie) override {
    if (!corePlayer || movie != root || !takeRootContext) return true;
    SecurityContext* requester = std::exchange(m_requester, nullptr);
    const RootSecurityChoice choice = chooseRootSecurity(corePlayer->securityContexts(), *movie, requester);
    if (choice.refusal) {
      refuseRootLoad(corePlayer->securityContexts(), corePlayer->globals()->messageQueue(), *movie, requester,
                     choice.refusal);
    }
    m_rootContext = choice.context ? takeRootContext(choice.context) : nullptr;
    return m_rootContext != nullptr;
  }
  // The context a root loaded into level 0 is given before its data comes
  // (the stream's requester): the content that must accept the new root.
  void setRootRequester(SecurityContext* context) {
    if (!corePlayer) return;
    if (!m_requesterRoot) m_requesterRoot.emplace(corePlayer->collector(), &m_requester, sizeof m_requester);
    m_requester = context;
  }
  SecurityContext* scriptObjectContext(ScriptPlayer* movie) override {
    return movie == root ? m_rootContext : nullptr;
  }
  // A script-limits tag: the player takes the limits at once, or when it
  // is made if the tag comes first.
  void setMaxRecursionDepth(int32_t depth) override {
    maxRecursionDepth = depth;
    if (corePlayer) corePlayer->setMaxRecursionDepth(depth);
  }
  void setScriptTimeout(int32_t milliseconds) override {
    scriptTimeout = milliseconds;
    if (corePlayer) corePlayer->setScriptTimeout(uint32_t(milliseconds));
  }
  // Gives a player made after a script-limits tag the tag's limits.
  void giveScriptLimits(CorePlayer& player) const {
    if (maxRecursionDepth) player.setMaxRecursionDepth(*maxRecursionDepth);
    if (scriptTimeout) player.setScriptTimeout(uint32_t(*scriptTimeout));
  }
  // A timeline's stream sound starts or stops: the frame clock follows it.
  void addStreamTimeline(ScriptThread* timeline) override {
    if (streamSound) streamSound->addStreamTimeline(timeline);
  }
  void removeStreamTimeline(ScriptThread* timeline) override {
    if (streamSound) streamSound->removeStreamTimeline(timeline);
  }
  // The host callbacks a going timeline's scripts added go with it.
  void timelineEnding(ScriptThread* timeline) override {
    if (corePlayer) corePlayer->externalCallbacks().removeExternalCallbacksOfTimeline(timeline);
  }

  ScriptPlayer* root = nullptr;
  CorePlayer* corePlayer = nullptr;          // while the player lives
  MixPlayerSound* streamSound = nullptr;     // outlives the movie
  ScriptPlayer* settledMovie = nullptr;      // a notice that came before the player
  int32_t rootVersion = 0;                   // the root header's, once read
  std::optional<int32_t> maxRootVersion;     // none: the reader's own limit
  std::optional<int32_t> maxRecursionDepth;  // a script-limits tag's, once read
  std::optional<int32_t> scriptTimeout;      // milliseconds, likewise
  bool quit = false;
  bool started = false;
  std::function<void()> restartRoot;  // set once the player plays the first root
  std::function<void()> placeRoot;    // likewise: a later root's node on the stage
  // Makes the chosen context the root's and answers it, or null when it
  // cannot (set likewise).
  std::function<SecurityContext*(SecurityContext*)> takeRootContext;

 private:
  PlayerClock& m_clock;
  int32_t m_debuggerMode = 0;
  SecurityContext* m_rootContext = nullptr;  // a later root's, rooted by the work queues
  SecurityContext* m_requester = nullptr;    // until the later root's set-up
  std::optional<gc::GCRoot> m_requesterRoot;
};

}  // namespace player
