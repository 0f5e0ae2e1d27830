// The core's members that ask the player itself: the operations of the
// player that belong to none of its parts, so that the class files reach
// them through the core and never include the player's header.
#include "binding/core/PlayerAvmCore.h"
#include "player/core/CorePlayer.h"
#include "player/core/EmbeddingSettings.h"

namespace velmora {

double PlayerAvmCore::rootFrameRate() const { return m_player.rootFrameRate(); }

void PlayerAvmCore::setRootFrameRate(double rate, double intervalMs) {
  m_player.setRootFrameRate(rate, intervalMs);
}

int32_t PlayerAvmCore::rootMovieVersion() const { return m_player.rootMovieVersion(); }

void PlayerAvmCore::handleFSCommand(const char* command, const char* argument) {
  m_player.handleFSCommand(command, argument);
}

uint32_t PlayerAvmCore::collectionStamp() const { return m_player.collectionStamp(); }

uint16_t PlayerAvmCore::maxRecursionDepth() const { return m_player.maxRecursionDepth(); }

bool PlayerAvmCore::isMemoryAborted() const { return m_player.isMemoryAborted(); }

void PlayerAvmCore::destroyAfterMemoryAbort() { m_player.destroyAfterMemoryAbort(); }

void PlayerAvmCore::pause() { m_player.pause(); }

void PlayerAvmCore::resume() { m_player.resume(); }

bool PlayerAvmCore::useCodePage() const { return m_player.useCodePage(); }

void PlayerAvmCore::setUseCodePage(bool value) { m_player.setUseCodePage(value); }

player::DeviceCapabilities PlayerAvmCore::deviceCapabilities() { return m_player.deviceCapabilities(); }

std::vector<player::CapabilityProperty> PlayerAvmCore::capabilities() { return m_player.capabilities(); }

int32_t PlayerAvmCore::apiVersionSetting() const { return m_player.apiVersionSetting(); }

void PlayerAvmCore::removeMovieReferences(player::ScriptPlayer* movie) {
  m_player.removeMovieReferences(movie);
}

void PlayerAvmCore::stopMovieSounds(player::ScriptPlayer* movie) { m_player.stopMovieSounds(movie); }

}  // namespace velmora
