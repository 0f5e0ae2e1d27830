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

int32_t PlayerAvmCore::colorCorrectionMode() const { return m_player.colorCorrectionMode(); }

void PlayerAvmCore::setColorCorrectionMode(int32_t mode) { m_player.setColorCorrectionMode(mode); }

int32_t PlayerAvmCore::colorProfileState() { return m_player.colorProfileState(); }

bool PlayerAvmCore::colorCorrectionDefaultOn() const { return m_player.colorCorrectionDefaultOn(); }

void PlayerAvmCore::setRedrawRegionColor(uint32_t color) { m_player.setRedrawRegionColor(color); }

void PlayerAvmCore::showRedrawRegions(bool on) { m_player.showRedrawRegions(on); }

void PlayerAvmCore::handleFSCommand(const char* command, const char* argument) {
  m_player.handleFSCommand(command, argument);
}

void PlayerAvmCore::requestUpdateAfterEvent() { m_player.requestUpdateAfterEvent(); }

bool PlayerAvmCore::updateAfterEventRequested() const { return m_player.updateAfterEventRequested(); }

void PlayerAvmCore::renderAfterEventIfRequested(player::DisplayList* list) {
  m_player.renderAfterEventIfRequested(list);
}

uint32_t PlayerAvmCore::collectionStamp() const { return m_player.collectionStamp(); }

uint16_t PlayerAvmCore::maxRecursionDepth() const { return m_player.maxRecursionDepth(); }

bool PlayerAvmCore::isKeyToggled(int32_t keyCode, int32_t selector) const {
  return m_player.isKeyToggled(keyCode, selector);
}

bool PlayerAvmCore::hasVirtualKeyboard() const { return m_player.hasVirtualKeyboard(); }

uint32_t PlayerAvmCore::physicalKeyboardKinds() const { return m_player.physicalKeyboardKinds(); }

const PlumoKey& PlayerAvmCore::lastKey() const { return m_player.lastKey(); }

player::SObject* PlayerAvmCore::contextMenuNode() const { return m_player.contextMenuNode(); }

gc::RCObject* PlayerAvmCore::contextMenuMouseTarget() const { return m_player.contextMenuMouseTarget(); }

bool PlayerAvmCore::handlingPaste() const { return m_player.handlingPaste(); }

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
