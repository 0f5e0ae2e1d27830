// The player's side of text fields' inline images (text::RichEditImageHost,
// handed out by a player's RichEditHost): for fields of the script layer
// the display objects come from the field's own script object
// (TextFieldObject's image-child calls: a Loader, an instance of a linked
// class, a placeholder Sprite), for classic fields an exported symbol or
// the image container is placed at a depth under the field. The classic
// display properties of an image go through the player's setter by number.
//
// Sandbox: a load goes ahead only in a field of the script layer, whose
// Loader applies the player's URL rules to the request; a classic field's
// media load is refused (this player has no classic movie-loading queue).
// A link navigates through the player's request queue, as the context of
// the field's content (its script object's, else its movie's), which
// applies the navigation rules; an "event:" link of a script field is its
// "link" event instead.
//
// Invariant: the player is set before any field of it loads an image and
// outlives the host's use (the display host clears it with the list).
#pragma once

#include "textfields/RichEditImageHost.h"

class CorePlayer;

namespace player {
class SecurityContext;
}  // namespace player

namespace velmora {

class TextFieldImageHost final : public text::RichEditImageHost, public text::ImageSandbox {
 public:
  void setPlayer(CorePlayer* player) { m_player = player; }

  // --- text::ImageSandbox ---
  bool forcesMediaLoading(text::RichEdit* field) override;
  bool allowsImageLoad(text::RichEdit* field, std::string_view url, bool checkPolicyFile) override;
  bool allowsNavigation(text::RichEdit* field, std::string_view url, std::string_view target,
                        bool* trusted) override;

  // --- text::RichEditImageHost ---
  text::ImageSandbox* sandbox() override { return this; }
  player::SObject* loadImage(text::RichEdit* field, text::ImageTag* tag) override;
  player::SObject* createLinkedImage(text::RichEdit* field, text::ImageTag* tag) override;
  player::SObject* createImagePlaceholder(text::RichEdit* field, const char* name, const player::SRECT& mask,
                                          int32_t depth) override;
  void textLinkEvent(text::RichEdit* field, std::string_view text) override;
  void navigate(text::RichEdit* field, std::string_view url, std::string_view target, bool trusted) override;
  player::SObject* placeClassicImage(text::RichEdit* field, text::ImageTag* tag, int32_t depth) override;
  void queueClassicImageLoad(text::RichEdit*, player::SObject*, text::ImageTag*) override {}
  double imageProperty(player::SObject* object, text::ImageProperty property) override;
  void setImageProperty(player::SObject* object, text::ImageProperty property, double value) override;
  void setImageName(player::SObject* object, const char* name) override;
  void linkImageMask(player::SObject* image, player::SObject* clipper) override;
  void removeImageChild(text::RichEdit* field, player::SObject* object) override;

 private:
  player::SecurityContext* contentContext(text::RichEdit* field) const;
  // A classic field's image clip: the image container character at depth
  // under the field, drawing mask as its shape.
  player::SObject* placeClassicClipper(text::RichEdit* field, const player::SRECT& mask, int32_t depth);

  CorePlayer* m_player = nullptr;
};

}  // namespace velmora
