// The display objects of text fields' inline images: TextFieldObject's
// image-child calls and the player's image host over them (see
// TextFieldImages.h and TextFieldClasses.h).
#include "binding/text/TextFieldImages.h"

#include <cstring>
#include <memory>
#include <string>

#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/display/Loaders.h"
#include "library/player/playerAbc/net/URLRequest.h"
#include "library/player/playerAbc/system/MediaClasses.h"
#include "library/player/playerAbc/system/SystemClasses.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/DisplayObjectClasses.h"
#include "binding/loading/LoaderClasses.h"
#include "binding/net/PlayerRequestHost.h"
#include "binding/text/TextFieldClasses.h"
#include "player/core/CorePlayer.h"
#include "player/core/UrlRequests.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/DisplayList.h"
#include "player/display/GraphicsCommandList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/security/SecurityContext.h"
#include "textfields/ImageTag.h"
#include "textfields/RichEdit.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/strings/StringCopies.h"

namespace velmora {

namespace p = abc::player;

namespace {

// The node's own list comes first; a null node, or one without a list, falls back to the display
// list held in the player's state.
player::DisplayList* listOf(player::SObject* node, PlayerAvmCore* core) {
  player::DisplayList* list = node ? node->getDisplayList() : nullptr;
  return list ? list : core->parts().state.displayList;
}

// The PlumoString as a String, or null when empty.
String* stringOrNull(AvmCore* core, const player::PlumoString& text) {
  // A null pointer and a pointer to the terminator both count as empty, so the image host below
  // has one null to test: a null source ends its call, a null id leaves the new object's name
  // alone.
  const char* chars = text.c_str();
  return chars && *chars ? core->newStringFromUtf8Z(chars) : nullptr;
}

}  // namespace

// ---- TextFieldObject's image-child calls ----

void TextFieldObject::inFieldCodeContext(const std::function<void()>& body) {
  // Runs body with the code context of the movie that the field's character belongs to. Class
  // lookup by name and the current application domain follow the current context, so an engine
  // call that arrives with no script running needs this before it builds script objects.
  PlayerAvmCore* player = playerCore();
  player::SObject* node = coreObject();
  player::ScriptPlayer* movie = node && node->character() ? node->character()->movie : nullptr;
  // No node, no character or no movie means there is nothing to build a context from; body still
  // runs, under whatever context is current.
  if (!movie) {
    body();
    return;
  }
  auto* context = new (core()->gc())
      PlayerCodeContext(movie, player->movieSecurityContext(movie), player->movieDomainEnv(movie));
  // The scope object lives to the end of the method, so it covers the whole of body.
  CodeContextScope current(player, context);
  body();
}

// Throws script errors for a null child, the field itself or an ancestor of it, so the callers in
// this class run it inside callFromEngine, which catches and reports them. A value that is no
// display object, or one without a node, is passed over silently.
void TextFieldObject::insertImageChild(ScriptObject* value) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  top->checkNullArgument(value ? value->asAtom() : kNullObjectAtom, "child");
  if (value == this) top->throwArgumentError(kObjectAddedChildItselfError);
  auto* child = dynamic_cast<DisplayObject*>(value);
  player::SObject* node = child ? child->coreObject() : nullptr;
  if (!node || !coreObject()) return;
  // An ancestor placed under the field would close a loop in the parent chain. With root > clip >
  // field, inserting clip is refused at the second step, when the walk reaches clip.
  for (player::SObject* up = coreObject(); up; up = up->parent()) {
    if (up == node) top->throwArgumentError(kObjectAddedChildSError);
  }
  // Index 0 puts the new image ahead of the field's existing children in the child order.
  listOf(coreObject(), playerCore())->insertChildAt(coreObject(), node, 0, true);
}

void TextFieldObject::addImageChild(ScriptObject* child) {
  // The errors of insertImageChild end in callFromEngine's report, so the caller of this method
  // sees neither an exception nor a result.
  callFromEngine([&] { insertImageChild(child); });
}

void TextFieldObject::removeImageChild(ScriptObject* value) {
  callFromEngine([&] {
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    top->checkNullArgument(value ? value->asAtom() : kNullObjectAtom, "child");
    auto* child = dynamic_cast<DisplayObject*>(value);
    player::SObject* node = child ? child->coreObject() : nullptr;
    // Stricter than insertion: a value without a node, or one whose parent is not this field,
    // raises an error instead of being ignored. The parent test has to come before the removal,
    // which takes the node out of whatever list it is given.
    if (!node || !coreObject() || node->parent() != coreObject())
      top->throwArgumentError(kSuppliedDisplayObjectChildCallerError);
    listOf(node, playerCore())->removeObject(node, true);
  });
}

// Builds a white Sprite through the script classes, so that the placeholder has a script object
// like other children. callFromEngine is the outer wrapper and the code context the inner one, so
// an error raised at any step leaves the context scope before it is reported. The method then
// returns null, because the result is assigned last.
player::SObject* TextFieldObject::createImagePlaceholder(double widthTwips, double heightTwips) {
  player::SObject* made = nullptr;
  callFromEngine([&] {
    inFieldCodeContext([&] {
      auto* top = static_cast<PlayerToplevel*>(toplevel());
      ScriptObject* sprite = top->constructWithSignature(top->getClassById(p::cls::Sprite));
      const Atom graphics = top->getPublicProperty(sprite->asAtom(), "graphics");
      top->callMethodWithSignature(graphics, "beginFill", 0xFFFFFFu, 1.0);
      top->callMethodWithSignature(graphics, "lineStyle", 0.0, 0xFFFFFFu, 1.0);
      // Script drawing takes pixels, hence the division by 20: a 2000 by 1000 twip placeholder is
      // drawn 100 by 50. The rectangle starts at the Sprite's own origin; its position in the
      // field is not set here.
      top->callMethodWithSignature(graphics, "drawRect", 0.0, 0.0, widthTwips / 20, heightTwips / 20);
      top->callMethodWithSignature(graphics, "endFill");
      insertImageChild(sprite);
      made = static_cast<DisplayObject*>(sprite)->coreObject();
    });
  });
  return made;
}

// Instantiates the class an image tag names and inserts the instance as a child. The size matters
// just for Video classes; the rest are constructed without arguments. An unknown class, or one
// that is no DisplayObject, becomes a reported error and a null result.
player::SObject* TextFieldObject::createLinkedImage(String* className, String* id, double widthTwips,
                                                    double heightTwips) {
  player::SObject* made = nullptr;
  callFromEngine([&] {
    inFieldCodeContext([&] {
      auto* top = static_cast<PlayerToplevel*>(toplevel());
      // ReferenceError 1014 when there is no such class (no definition of
      // the name, or one that is no class).
      if (!top->hasDefinition(top->currentDomainEnv(), className)) {
        const Multiname name = top->parseQualifiedName(className);
        top->throwReferenceErrorId(kUnknownClass, &name);
      }
      ClassClosure* cls = top->findClassByNameInCurrentDomain(className);
      // The instance traits are tested before anything is constructed, so the constructor of an
      // unsuitable class never runs. The static cast to DisplayObject further down relies on this
      // test.
      Traits* itraits = cls->traits()->itraits;
      if (!itraits->isSubtypeOf(top->instanceTraitsById(p::cls::DisplayObject)))
        top->throwErrorOfClass(ErrorClass::kTypeError, kClassInheritDisplayObjectLinkError, className);
      ScriptObject* object = nullptr;
      if (itraits->isSubtypeOf(top->instanceTraitsById(p::cls::Video))) {
        // Video takes its size in the constructor as whole pixels, and the cast drops the
        // fraction: 1990 twips is 99.5 pixels and gives 99.
        object = top->constructWithSignature(cls, int32_t(widthTwips / 20), int32_t(heightTwips / 20));
      } else {
        object = top->constructWithSignature(cls);
      }
      auto* display = static_cast<DisplayObject*>(object);
      player::SObject* node = display->coreObject();
      if (node && node->character()) {
        const int32_t kind = node->character()->kind;
        const bool sprite = kind == player::kSpriteCharacter || kind == player::kLoadedMovieRoot;
        // A symbol can have a timeline while its class is not a MovieClip, for example a clip
        // linked to a Sprite class. Script has no playback calls on such an object, so its
        // timeline is stopped before it enters the field.
        if (sprite && node->timeline() && !display->hasDisplayFlag(DisplayObject::kMovieClipInstance))
          node->timeline()->stopPlaying();
      }
      insertImageChild(object);
      if (id) display->setName(id);
      made = node;
    });
  });
  return made;
}

// Makes a Loader, puts it in the field and starts the request. The returned node is the Loader's
// own, not that of the picture it brings in.
player::SObject* TextFieldObject::loadImage(String* url, String* id, bool checkPolicyFile) {
  player::SObject* made = nullptr;
  callFromEngine([&] {
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    top->checkNullArgument(url ? url->asAtom() : kNullStringAtom, "url");
    // Shared by the two ways in below, under the running code's context or under the field's
    // movie's. It must run with one of them current, since currentDomain is read from it.
    const auto load = [&] {
      ScriptObject* request = top->constructWithSignature(top->getClassById(p::cls::URLRequest));
      top->setPublicProperty(request->asAtom(), "url", url->asAtom());
      ScriptObject* loader = top->constructWithSignature(top->getClassById(p::cls::Loader));
      if (id) static_cast<DisplayObject*>(loader)->setName(id);
      ClassClosure* domains = top->getClassById(p::cls::ApplicationDomain);
      const Atom current = top->getPublicProperty(domains->asAtom(), "currentDomain");
      ScriptObject* parent = atomIsObject(current) ? static_cast<ScriptObject*>(atomPtr(current)) : nullptr;
      // The content gets a new domain whose parent is the current one: it can see the classes
      // already defined there, while its own definitions stay in the child domain. If
      // currentDomain is not an object, the parent is null.
      ScriptObject* domain = top->constructWithSignature(domains, parent);
      // The Loader joins the field before load is called, so it already has its place in the
      // display tree when the request starts.
      insertImageChild(loader);
      static_cast<LoaderObject*>(loader)->load(request, checkPolicyFile, domain, nullptr, 0.0);
      made = static_cast<DisplayObject*>(loader)->coreObject();
    };
    // Code that runs keeps its context; else the field's movie's, which a
    // field without a timeline lacks.
    if (core()->currentCodeContext()) {
      load();
      return;
    }
    player::SObject* node = coreObject();
    bool timeline = false;
    // Climbs from the field itself towards the root and stops at the first node with a timeline.
    // If none has one, no Loader is made and the result is null.
    for (player::SObject* up = node; up && !timeline; up = up->parent()) timeline = up->timeline() != nullptr;
    if (!timeline) return;
    inFieldCodeContext(load);
  });
  return made;
}

// ---- the image host ----

namespace {

// Null for a missing field and for one without a script object. The host's methods use this answer
// to choose between the script path and the classic path.
TextFieldObject* scriptField(text::RichEdit* field) {
  return field ? TextFieldObject::ofNode(field->displayObject()) : nullptr;
}

// A classic image or clip: the character placed at the depth under the
// field's node; none without a character or a display list.
player::SObject* placeUnderField(text::RichEdit* field, player::CharacterDefinition* character,
                                 int32_t depth) {
  // The field must not be null here; the callers test it first. Unlike listOf, this does not fall
  // back to the player's list, as the image has to sit under the field's own node.
  player::SObject* node = field->displayObject();
  player::DisplayList* list = node ? node->getDisplayList() : nullptr;
  if (!list || !character) return nullptr;
  player::PlaceObjectRecord record;
  record.flags = player::kPlaceHasCharacter;
  record.depth = depth;
  record.character = character;
  return list->placeObject(node, record);
}

}  // namespace

// True just for a script field created in the application sandbox; a classic field, or one without
// a creation context, gives false.
bool TextFieldImageHost::forcesMediaLoading(text::RichEdit* field) {
  TextFieldObject* object = scriptField(field);
  player::SecurityContext* context = object ? object->creationSecurityContext() : nullptr;
  return context && context->isApplicationSandbox();
}

// The address and the policy flag do not enter into the answer, which is simply whether the field
// has a script object to make a Loader with.
bool TextFieldImageHost::allowsImageLoad(text::RichEdit* field, std::string_view, bool) {
  return scriptField(field) != nullptr;
}

// A script object's context is returned as it is, even when null; the movie's context is looked up
// for classic fields alone.
player::SecurityContext* TextFieldImageHost::contentContext(text::RichEdit* field) const {
  if (TextFieldObject* object = scriptField(field)) return object->scriptSecurityContext();
  player::SObject* node = field ? field->displayObject() : nullptr;
  player::ScriptPlayer* movie = node && node->character() ? node->character()->movie : nullptr;
  return m_player && movie ? m_player->movies().movieScriptContext(movie) : nullptr;
}

// Writes trusted in either case, also when the answer is false. Navigation is allowed whenever a
// player is set; the privilege found here is what navigate later expects as its trusted argument.
bool TextFieldImageHost::allowsNavigation(text::RichEdit* field, std::string_view, std::string_view,
                                          bool* trusted) {
  *trusted = m_player && m_player->requests().privilegedFor(contentContext(field));
  return m_player != nullptr;
}

void TextFieldImageHost::navigate(text::RichEdit* field, std::string_view url, std::string_view target,
                                  bool trusted) {
  if (!m_player) return;
  auto request = std::make_unique<player::URLRequest>(m_player->requests());
  // A string_view need not end in a zero, so the address and the target are copied into strings
  // before their C pointers are taken.
  request->setUrl(std::string(url).c_str());
  request->setTarget(std::string(target).c_str());
  // The same context that allowsNavigation judged, so privilege and request refer to the same
  // content. It has to be set before the request is started, because startRequest takes over
  // ownership.
  request->securityContext = contentContext(field);
  request->privileged = trusted;
  request->asFunctionAllowed = true;
  PlayerRequestHost(m_player->parts()).startRequest(std::move(request));
}

player::SObject* TextFieldImageHost::loadImage(text::RichEdit* field, text::ImageTag* tag) {
  TextFieldObject* object = scriptField(field);
  if (!object) return nullptr;
  AvmCore* core = object->core();
  String* url = stringOrNull(core, tag->source);
  if (!url) return nullptr;
  return object->loadImage(url, stringOrNull(core, tag->id), tag->checkPolicyFile != 0);
}

player::SObject* TextFieldImageHost::createLinkedImage(text::RichEdit* field, text::ImageTag* tag) {
  TextFieldObject* object = scriptField(field);
  if (!object) return nullptr;
  AvmCore* core = object->core();
  String* name = stringOrNull(core, tag->source);
  if (!name) return nullptr;
  // The tag's size is in pixels and the field's method takes twips: a width of 100 goes in as 2000
  // and is divided back to 100 there.
  return object->createLinkedImage(name, stringOrNull(core, tag->id), tag->width * 20.0, tag->height * 20.0);
}

player::SObject* TextFieldImageHost::createImagePlaceholder(text::RichEdit* field, const char* name,
                                                            const player::SRECT& mask, int32_t depth) {
  player::SObject* clip = nullptr;
  if (TextFieldObject* object = scriptField(field)) {
    // Just the size is passed on: a mask from xmin 40 to xmax 2040 gives 2000 twips. The mask's
    // corner and the depth are used by the classic branch alone.
    clip = object->createImagePlaceholder(mask.xmax - mask.xmin, mask.ymax - mask.ymin);
  } else {
    clip = placeClassicClipper(field, mask, depth);
  }
  if (clip) setImageName(clip, name);
  return clip;
}

player::SObject* TextFieldImageHost::placeClassicClipper(text::RichEdit* field, const player::SRECT& mask,
                                                         int32_t depth) {
  player::SObject* clip = field ? placeUnderField(field, field->imageContainerCharacter(), depth) : nullptr;
  if (!clip) return nullptr;
  // The mask: the rectangle's four sides filled white at full alpha.
  auto* shape = new player::GraphicsCommandList(clip);
  shape->beginFill(0xFFFFFF, 100, 0);
  // The commands take the mask's coordinates in twips as they are, including its corner, whereas
  // the script placeholder is drawn in pixels from 0, 0.
  shape->moveTo(mask.xmin, mask.ymin);
  shape->lineTo(mask.xmax, mask.ymin);
  shape->lineTo(mask.xmax, mask.ymax);
  shape->lineTo(mask.xmin, mask.ymax);
  shape->lineTo(mask.xmin, mask.ymin);
  shape->endFill();
  clip->setGraphics(shape);
  return clip;
}

void TextFieldImageHost::textLinkEvent(text::RichEdit* field, std::string_view text) {
  if (TextFieldObject* object = scriptField(field)) object->textLinkEvent(text);
}

// Media tags get the empty-handed container character, other tags the symbol exported under the
// source name. An unknown name yields no character, which placeUnderField turns into null.
player::SObject* TextFieldImageHost::placeClassicImage(text::RichEdit* field, text::ImageTag* tag,
                                                       int32_t depth) {
  player::SObject* node = field ? field->displayObject() : nullptr;
  player::ScriptPlayer* movie = node && node->character() ? node->character()->movie : nullptr;
  if (!movie || !tag->source.c_str()) return nullptr;
  return placeUnderField(
      field,
      tag->isMedia ? field->imageContainerCharacter() : movie->findExportedCharacter(tag->source.c_str()),
      depth);
}

double TextFieldImageHost::imageProperty(player::SObject* object, text::ImageProperty property) {
  return m_player && object ? m_player->displayProperties().getDisplayProperty(object, property) : 0;
}

void TextFieldImageHost::setImageProperty(player::SObject* object, text::ImageProperty property,
                                          double value) {
  if (m_player && object) m_player->displayProperties().setDisplayProperty(object, property, value);
}

// Works for both kinds of node: a script object is named through setName, a bare node by an atom
// from its host's tree role. A null name leaves the present one in place.
void TextFieldImageHost::setImageName(player::SObject* object, const char* name) {
  if (!object || !name) return;
  if (DisplayObject* display = DisplayObject::ofNode(object)) {
    AvmCore* core = display->core();
    // Creating the string and setting the name can raise a script error, and this may be called
    // with no script on the stack. The empty handler drops the error, leaving the image without
    // the new name.
    runAtFrameBoundary(
        core, [&] { display->setName(core->newStringFromUtf8Z(name)); }, [](Exception*) {});
    return;
  }
  object->setName(object->host()->treeRole().nameAtom(name));
}

void TextFieldImageHost::linkImageMask(player::SObject* image, player::SObject* clipper) {
  if (image && clipper) player::SObject::setMask(image, clipper);
}

// Goes through the owner's script call when both the field and the image have script objects. If
// either lacks one, the node is taken out of its own display list directly, and a node without a
// list is left alone.
void TextFieldImageHost::removeImageChild(text::RichEdit* field, player::SObject* object) {
  if (!object) return;
  if (TextFieldObject* owner = scriptField(field)) {
    if (DisplayObject* display = DisplayObject::ofNode(object)) {
      owner->removeImageChild(display);
      return;
    }
  }
  if (player::DisplayList* list = object->getDisplayList()) list->removeObject(object, true);
}

}  // namespace velmora
