// The display objects of a field's inline images on a script-made field
// with a real engine: the image-child calls' errors reported while they
// answer (2007, 2024, 2150, 2025, 1014, 2022), a child inserted first, the
// white placeholder Sprite of the asked size, a linked class's instance
// named by its id; and through the player's image host, an IMG of a class
// in the field's HTML giving the field that child, named and placed, and
// the mask clip of the field's width over it. The text-editor queries of
// the default context menu, and the link under the pointer, ask the
// focused field's engine. A link is the field's link event or a navigation
// request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/display/DisplayObjectClasses.h"
#include "binding/text/TextEditorSeams.h"
#include "binding/text/TextFieldImages.h"
#include "binding/text/tests/TextClassesFixture.h"
#include "player/core/CorePlayer.h"
#include "player/core/UrlRequests.h"
#include "player/display/SObject.h"
#include "textfields/RichEdit.h"

namespace velmora::test {
namespace {

class TextFieldImagesTest : public TextClassesTest {
 protected:
  // The field's children's script objects, in order.
  std::vector<DisplayObject*> children(TextFieldObject* f) {
    std::vector<DisplayObject*> out;
    for (player::SObject* c = f->coreObject()->firstChild(); c; c = c->nextSibling())
      out.push_back(DisplayObject::ofNode(c));
    return out;
  }
  // The error ids the trace reports ("TypeError: 2007:child||" lines), in order.
  std::vector<std::string> reported() {
    std::vector<std::string> ids;
    const std::string text = traced();
    for (size_t at = text.find("Error: "); at != std::string::npos; at = text.find("Error: ", at + 1))
      ids.push_back(text.substr(at + 7, 4));
    return ids;
  }
  // Script fields whose image calls reach the player's own image host.
  void useImageHost() {
    images.setPlayer(player);
    fieldHost.images = &images;
    fieldHost.scriptLayer = true;
  }
  TextFieldImageHost images;
};

TEST_F(TextFieldImagesTest, TheChildCallsReportTheirErrorsAndInsertFirst) {
  run([&] {
    auto code = runAs(ownContext);
    TextFieldObject* f = field();
    auto* parent = object(stageNode());
    list->insertChildAt(parent->coreObject(), f->coreObject(), 0, false);
    auto* first = object();
    auto* second = object();
    auto* stranger = object();
    EXPECT_EQ(error([&] {
                f->addImageChild(nullptr);
                f->addImageChild(f);
                f->addImageChild(parent);
                f->addImageChild(first);
                f->addImageChild(second);
                f->removeImageChild(stranger);
              }),
              "");
    EXPECT_EQ(reported(), (std::vector<std::string>{"2007", "2024", "2150", "2025"}));
    EXPECT_EQ(children(f), (std::vector<DisplayObject*>{second, first})) << "each goes in at index 0";
    f->removeImageChild(first);
    EXPECT_EQ(children(f), (std::vector<DisplayObject*>{second}));
  });
}

TEST_F(TextFieldImagesTest, APlaceholderIsAWhiteSpriteOfTheSize) {
  run([&] {
    auto code = runAs(ownContext);
    TextFieldObject* f = field();
    player::SObject* made = f->createImagePlaceholder(2000, 1000);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->parent(), f->coreObject());
    DisplayObject* sprite = DisplayObject::ofNode(made);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(top->isInstanceOfClassId(sprite->asAtom(), p::cls::Sprite));
    EXPECT_EQ(show(get(sprite, "width")), "100");
    EXPECT_EQ(show(get(sprite, "height")), "50");
  });
}

TEST_F(TextFieldImagesTest, ALinkedImageIsAnInstanceOfTheClassNamedByItsId) {
  run([&] {
    auto code = runAs(ownContext);
    TextFieldObject* f = field();
    player::SObject* made = f->createLinkedImage(str("plumo.display.Sprite"), str("pic"), 600, 400);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->parent(), f->coreObject());
    EXPECT_EQ(show(get(DisplayObject::ofNode(made), "name")), "pic");
    EXPECT_EQ(f->createLinkedImage(str("no.such.Thing"), nullptr, 0, 0), nullptr);
    EXPECT_EQ(f->createLinkedImage(str("plumo.geom.Point"), nullptr, 0, 0), nullptr);
    EXPECT_EQ(reported(), (std::vector<std::string>{"1014", "2022"}));
    EXPECT_EQ(children(f).size(), 1u);
  });
}

TEST_F(TextFieldImagesTest, AnImgOfAClassGivesTheFieldItsSizedChildAndAMaskClip) {
  useImageHost();
  run([&] {
    auto code = runAs(ownContext);
    TextFieldObject* f = field();
    set(f, "htmlText", string("<img src=\"plumo.display.Sprite\" id=\"pic\" width=\"30\" height=\"20\">"));
    const std::vector<DisplayObject*> made = children(f);
    ASSERT_EQ(made.size(), 2u) << traced();
    // The clip is made after the image: it stands first.
    DisplayObject* clip = made[0];
    DisplayObject* image = made[1];
    EXPECT_EQ(show(get(image, "name")), "pic");
    EXPECT_EQ(show(get(clip, "name")), "clipper-o-Depth0");
    // The clip covers the field's box but its bottom inset.
    EXPECT_EQ(show(get(clip, "width")), "100");
    // hspace and vspace 8, and the version's 2-pixel gutter.
    EXPECT_EQ(show(get(image, "x")), "10");
    EXPECT_EQ(show(get(image, "y")), "10");
    EXPECT_TRUE(clip->coreObject()->hasFlag(player::kIsMask));
  });
  fieldHost.images = nullptr;
}

TEST_F(TextFieldImagesTest, TheContextMenusTextQueriesAskTheFocusedFieldsEngine) {
  TextEditorSeams seams;
  using Query = DisplayScriptSeams::TextQuery;
  run([&] {
    auto code = runAs(ownContext);
    TextFieldObject* f = field();
    list->insertChildAt(stageNode(), f->coreObject(), 0, false);
    set(f, "text", string("some words"));
    EXPECT_FALSE(seams.focusedTextQuery(&*list, Query::kCanCopy)) << "no field has the focus";
    list->setFocusObject(f->coreObject());
    text::RichEdit* e = f->editor();
    e->setSelection(0, 4, 0);
    // Selected in a dynamic field: copied, never cut or cleared.
    EXPECT_TRUE(seams.focusedTextQuery(&*list, Query::kCanCopy));
    EXPECT_FALSE(seams.focusedTextQuery(&*list, Query::kCanCut));
    EXPECT_FALSE(seams.focusedTextQuery(&*list, Query::kCanClear));
    set(f, "type", string("input"));
    EXPECT_TRUE(seams.focusedTextQuery(&*list, Query::kCanCut));
    EXPECT_TRUE(seams.focusedTextQuery(&*list, Query::kCanClear));
    EXPECT_FALSE(seams.focusedTextQuery(&*list, Query::kCanPaste)) << "the clipboard is empty";
    set(f, "displayAsPassword", kTrueAtom);
    EXPECT_FALSE(seams.focusedTextQuery(&*list, Query::kCanCopy)) << "a password is never copied";
    EXPECT_TRUE(seams.isRichTextEditor(f->coreObject()));
    set(f, "selectable", kFalseAtom);
    EXPECT_FALSE(seams.isRichTextEditor(f->coreObject()));
    EXPECT_FALSE(seams.isRichTextEditor(stageNode()));
  });
}

TEST_F(TextFieldImagesTest, TheLinkUnderTheStagePositionIsTheFocusedFieldsLink) {
  TextEditorSeams seams;
  run([&] {
    auto code = runAs(ownContext);
    TextFieldObject* f = field();
    list->insertChildAt(stageNode(), f->coreObject(), 0, false);
    // The fixture's nodes start without a matrix; a player's have the identity.
    player::MATRIX identity;
    player::matrixSetFloatScale(1.0f, 1.0f, &identity);
    for (player::SObject* node = f->coreObject(); node; node = node->parent()) node->setMatrixPlain(identity);
    set(f, "htmlText", string("<a href=\"event:go\">link</a> rest"));
    // The list's device has ten units a stage pixel and the recording
    // device seven units a character after the 20-unit gutter: "link"
    // spans units 20 to 48 (stage pixels 2 to 4.8), "rest" 55 to 83; the
    // line runs from unit 20 down to 34.
    EXPECT_EQ(seams.textLinkAt(&*list, core, 3, 3), nullptr) << "no field has the focus";
    list->setFocusObject(f->coreObject());
    String* link = seams.textLinkAt(&*list, core, 3, 3);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(text(link), "event:go");
    EXPECT_EQ(seams.textLinkAt(&*list, core, 7, 3), nullptr) << "over the plain word";
    EXPECT_EQ(seams.textLinkAt(&*list, core, 3, 10), nullptr) << "below the line";
  });
}

// An "event:" link of a script field is its "link" TextEvent with the
// rest of the URL, in any case, and never a request; any other link is a
// navigation request on the player's queue, as the field's content (its
// maker's context), to "_self" unless the link names a target.
TEST_F(TextFieldImagesTest, AnEventLinkIsTheLinkEventAndAnyOtherLinkANavigationRequest) {
  useImageHost();
  run([&] {
    auto code = runAs(ownContext);
    TextFieldObject* f = field();
    std::vector<std::string> heard;
    ASSERT_TRUE(f->addEventListener(
        str("link"), listener([&](EventObject* e) { heard.push_back(show(get(e, "text"))); })->asAtom(),
        false, 0, false));
    text::RichEdit* e = f->editor();
    e->activateLink("event:day12", "");
    e->activateLink("EVENT:Day 13", "_top");
    EXPECT_EQ(heard, (std::vector<std::string>{"day12", "Day 13"}));
    EXPECT_EQ(player->requests().urlRequests().head(), nullptr) << "an event link never navigates";

    e->activateLink("http://calendar.example/day/12", "");
    e->activateLink("http://calendar.example/day/13", "side");
    struct Sent {
      std::string url, target;
    };
    std::vector<Sent> sent;
    for (player::URLRequest* r = player->requests().urlRequests().head(); r; r = r->next) {
      sent.push_back({r->url, r->target});
      EXPECT_EQ(r->securityContext, ownContext);
      EXPECT_TRUE(r->asFunctionAllowed) << "the request of a field's own link";
    }
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].url, "http://calendar.example/day/12");
    EXPECT_EQ(sent[0].target, "_self");
    EXPECT_EQ(sent[1].target, "side");
    EXPECT_EQ(heard.size(), 2u);
    player->requests().urlRequests().takeAll();
    player->requests().urlRequests().releaseInProcess();
  });
  fieldHost.images = nullptr;
}

}  // namespace
}  // namespace velmora::test
