// The host's side of the player's text fields: the devices that measure
// and draw a device-font field with the host's text-field device
// (host/fonts) on the host's font service, their character formats, and
// the font natives' device fonts. The fields themselves, their engine
// client and draw host, are the player's (velmora::PlayerTextFields).
//
// Invariant: the devices outlive the collector that holds the fields
// (their devices hold faces of the font service, and finalized fields
// still call them); the host player destroys them after the collector.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "binding/assembly/PlayerTextFields.h"
#include "binding/text/TextFontSeams.h"
#include "host/fonts/DeviceFontService.h"
#include "text/engine/services/CoreServices.h"

namespace host {

class ZVEDevice;

class HostFieldDevices final : public velmora::FieldDevices, public velmora::TextFontSeams {
 public:
  std::unique_ptr<text::EDevice> makeDevice() override;
  // A device as the fields get one (the native editor's view draws with one).
  std::unique_ptr<ZVEDevice> makeHostDevice();
  std::unique_ptr<text::ECharFormat> makeCharFormat() override;

  DeviceFontService& fonts() { return m_fonts; }
  // The layout core's services the devices look their fonts up in (none:
  // straight through the font service); the slot outlives every device
  // made after this call.
  void setTextServices(cts::CoreServicesSlot* slot) { m_textServices = slot; }

  // --- velmora::TextFontSeams: the font natives' device fonts ---
  // The font service's families (fontconfig's, sorted).
  std::vector<std::string> deviceFontNames() override { return m_fonts.familyNames(); }
  cts::CoreServicesSlot* coreServicesSlot() override { return m_textServices; }
  cts::CoreServices* coreServices() override {
    return m_textServices ? cts::CoreServices::get(*m_textServices, m_raiser) : nullptr;
  }

 private:
  // A failure to make the text services is no field's error: the devices
  // then open their fonts directly.
  struct QuietRaiser final : cts::LayoutErrorRaiser {
    void raiseError(int32_t) override {}
  };

  DeviceFontService m_fonts;
  cts::CoreServicesSlot* m_textServices = nullptr;
  std::optional<std::string> m_fallbackLocale;  // the devices', found once
  QuietRaiser m_raiser;
};

}  // namespace host
