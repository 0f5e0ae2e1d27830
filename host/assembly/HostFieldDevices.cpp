// The host's side of the player's text fields (see HostFieldDevices.h).
#include "host/assembly/HostFieldDevices.h"

#include "host/fonts/TextFieldDevice.h"
#include "player/util/LocaleIdParts.h"

namespace host {

std::unique_ptr<text::EDevice> HostFieldDevices::makeDevice() { return makeHostDevice(); }

std::unique_ptr<ZVEDevice> HostFieldDevices::makeHostDevice() {
  auto device = std::make_unique<ZVEDevice>(&m_fonts, m_textServices, &m_raiser);
  // The fallback fonts follow the user's first preferred language.
  if (!m_fallbackLocale) {
    player::PlumoString languages;
    platform::preferredLanguagesList(languages, platform::LanguageSettings());
    m_fallbackLocale = fallbackLocaleOf(languages.c_str() ? languages.c_str() : "");
  }
  device->fallbackLocale = *m_fallbackLocale;
  return device;
}

std::unique_ptr<text::ECharFormat> HostFieldDevices::makeCharFormat() {
  return std::make_unique<ZVECharFormat>();
}

}  // namespace host
