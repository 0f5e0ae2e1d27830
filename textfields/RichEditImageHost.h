// What a field's inline images and links ask of the player: the sandbox
// decisions of every image load and navigation (ImageSandbox, filled by the
// security code), the display objects of images (a script-layer Loader or
// class instance, a classic clip placed at a depth), the image-child calls
// on them, the clip that masks an image, and the link event. The player's
// side hands it out through RichEditHost::imageHost; without one a field
// loads no image and follows no link.
#pragma once

#include <cstdint>
#include <string_view>

#include "render/geometry/Geometry.h"

namespace player {
class SObject;
}

namespace text {

class ImageTag;
class RichEdit;

// The sandbox's answers for a field's loads and links.
class ImageSandbox {
 public:
  // The field's security context is of the application or the runtime
  // sandbox: every image source is loaded as a URL.
  virtual bool forcesMediaLoading(RichEdit* field) = 0;
  // An image load from the URL may go ahead (scheme, domain and, with
  // checkPolicyFile, the policy file).
  virtual bool allowsImageLoad(RichEdit* field, std::string_view url, bool checkPolicyFile) = 0;
  // A link may navigate to the URL in the target; trusted: the request
  // counts as the user's (application or runtime sandbox, or the player's
  // settings say so).
  virtual bool allowsNavigation(RichEdit* field, std::string_view url, std::string_view target,
                                bool* trusted) = 0;

 protected:
  ~ImageSandbox() = default;
};

// The classic display properties the image code reads and sets, by index.
enum ImageProperty : int32_t {
  kImageX = 0,
  kImageY = 1,
  kImageXScale = 2,
  kImageYScale = 3,
  kImageWidth = 8,
  kImageHeight = 9,
};

class RichEditImageHost {
 public:
  virtual ImageSandbox* sandbox() = 0;

  // --- the script layer ---
  // A Loader child of the field for the tag's source, with its own
  // application domain, named by the tag's id, honouring checkPolicyFile.
  virtual player::SObject* loadImage(RichEdit* field, ImageTag* tag) = 0;
  // An instance of the display-object class the source names, a child of
  // the field (a video gets the tag's size); null when there is no such
  // class or its constructor threw.
  virtual player::SObject* createLinkedImage(RichEdit* field, ImageTag* tag) = 0;
  // The clip that holds an image, named name, with mask, its mask
  // rectangle in field twips, drawn as a white fill: a script field's at
  // the field's position, a classic field's a clip of the image container
  // character placed at depth as a child of the field.
  virtual player::SObject* createImagePlaceholder(RichEdit* field, const char* name,
                                                  const player::SRECT& mask, int32_t depth) = 0;
  // The link event of the field's script object with the text after "event:".
  virtual void textLinkEvent(RichEdit* field, std::string_view text) = 0;
  // A link the sandbox allowed: the player's navigation request (the URL,
  // the target, the movie of the field's display object as origin, the
  // security context of its script object, the trust flag) is started
  // through the player's URL stream.
  virtual void navigate(RichEdit* field, std::string_view url, std::string_view target, bool trusted) = 0;

  // --- classic content ---
  // media: a clip of the image container character, else the exported
  // symbol source names (import records followed; null when unknown),
  // placed at depth as a child of the field.
  virtual player::SObject* placeClassicImage(RichEdit* field, ImageTag* tag, int32_t depth) = 0;
  // The load of the tag's source into the clip through the movie-loading
  // queue (a policy-file check first with checkPolicyFile).
  virtual void queueClassicImageLoad(RichEdit* field, player::SObject* clip, ImageTag* tag) = 0;

  // --- the image-child calls ---
  virtual double imageProperty(player::SObject* object, ImageProperty property) = 0;
  virtual void setImageProperty(player::SObject* object, ImageProperty property, double value) = 0;
  virtual void setImageName(player::SObject* object, const char* name) = 0;
  // The clip masks the image (the mask flag on one, off the other; both invalidated).
  virtual void linkImageMask(player::SObject* image, player::SObject* clipper) = 0;
  // Detaches the object (an image or its clip) from its display list.
  virtual void removeImageChild(RichEdit* field, player::SObject* object) = 0;

 protected:
  ~RichEditImageHost() = default;
};

}  // namespace text
