// Inline images and links of a field over the recording image host: an
// image without a size lays out at zero until it arrives, then the field
// reflows once and tells of the change; images of one side stack from
// version 9 on and overlap before; x by alignment and version; the image
// box's edges are outside it; deleting a placeholder removes its image and
// moves later ones back; "event:" links raise the link event, others
// navigate ("_self" by default) as the sandbox allows; a release over a
// linked image activates it and a hover over an image styles no text link;
// sizes from the HTML saturate and thousands of images load once each.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "textfields/ImageTag.h"
#include "textfields/tests/RichEditFakes.h"

namespace text::test {
namespace {

class ImagesTest : public FieldTest {
 protected:
  // An HTML field of a display object of the movie version, word-wrapped
  // in a box 200 pixels square; script: the script layer with a script object.
  RichEdit* field(int32_t version, bool script = true) {
    movie.version = uint8_t(version);
    host.raster.version = version;
    host.scriptLayer = host.scriptObject = script;
    auto* object = new (gc) player::SObject();
    player::MATRIX identity;
    player::matrixSetIdentity(&identity, &host.raster);
    object->setMatrixPlain(identity);
    object->setTimeline(&movie);
    RichEdit* f = RichEdit::create(object, &host);
    f->addFlags(kEditHtml | kEditMultiline | kEditWordWrap);
    f->geometry().setBounds(player::SRECT{0, 4000, 0, 4000});
    f->geometry().setDefinedBounds(player::SRECT{0, 4000, 0, 4000});
    return f;
  }
  static int32_t count(const RichEdit* f) {
    int32_t n = 0;
    for (const ImageTag* tag = f->images().first(); tag; tag = tag->next) ++n;
    return n;
  }
  static ImageTag* nth(RichEdit* f, int32_t n) {
    ImageTag* tag = f->images().first();
    while (tag && n-- > 0) tag = tag->next;
    return tag;
  }
  // The left margin in force on a line, twips.
  static int32_t leftMargin(RichEdit* f, int32_t line) {
    EChar c{};
    f->charAt(f->lineStartPos(line), &c);
    return f->paraFormatAt(c.paraFormat)->lineLeftMargin(line);
  }
  double property(player::SObject* object, ImageProperty p) { return host.images.properties[object][p]; }

  player::test::FakeSeams fakes;
  player::ScriptPlayer movie{fakes.seams()};
};

TEST_F(ImagesTest, AnImageWithoutASizeWaitsAtZeroThenReflowsOnceOnArrival) {
  RichEdit* f = field(10);
  f->setText("<img src='a.png' checkPolicyFile='true'>one two three four five six seven eight nine ten",
             true);
  ImageTag* tag = f->images().first();
  ASSERT_NE(tag, nullptr);
  ASSERT_NE(tag->displayObject, nullptr);
  EXPECT_EQ(host.images.calls, std::vector<std::string>{"loader a.png"});
  EXPECT_EQ(host.images.sandboxCalls, std::vector<std::string>{"load a.png policy"});
  EXPECT_EQ(tag->width, 0);
  EXPECT_EQ(tag->height, 0);
  EXPECT_EQ(leftMargin(f, 1), 2 * 8 * 20);  // only the hspace beside it
  player::SObject* object = tag->displayObject;
  const int32_t changes = host.textChanges, placed = host.images.placements[object];

  f->imageLoaded(object, 50, 40);
  EXPECT_TRUE(tag->loaded);
  EXPECT_EQ(tag->width, 50);
  EXPECT_EQ(tag->height, 40);
  EXPECT_EQ(host.textChanges, changes + 1);
  EXPECT_EQ(host.images.placements[object], placed + 1);  // one layout pass placed it
  EXPECT_EQ(leftMargin(f, 1), (50 + 2 * 8) * 20);
  // Its mask clip: named by the counter, the field's box less 60 twips below.
  ASSERT_NE(tag->clipper, nullptr);
  EXPECT_EQ(host.images.calls.back(), "clip clipper-o-Depth0");
  EXPECT_EQ(host.images.maskOf[object], tag->clipper);
  const player::SRECT& mask = host.images.masks.back();
  EXPECT_EQ(mask.xmax - mask.xmin, f->geometry().bounds().xmax - f->geometry().bounds().xmin);
  EXPECT_EQ(mask.ymax, f->geometry().bounds().ymax - f->geometry().bounds().ymin - 60);
  // An object that is no image of the field changes nothing.
  f->imageLoaded(host.images.make(), 9, 9);
  EXPECT_EQ(host.textChanges, changes + 1);
}

TEST_F(ImagesTest, AnImageOfGivenSizeIsScaledOnArrivalWithoutAReflow) {
  struct Case {
    int32_t naturalWidth, naturalHeight;
    bool xScaled, yScaled;
  } cases[] = {{100, 80, true, true}, {0, 80, false, true}, {100, 0, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.naturalWidth * 1000 + c.naturalHeight);
    RichEdit* f = field(10);
    f->setText("<img src='a.png' width='50' height='40'>text", true);
    player::SObject* object = f->images().first()->displayObject;
    ASSERT_NE(object, nullptr);
    const int32_t changes = host.textChanges, placed = host.images.placements[object];
    f->imageLoaded(object, c.naturalWidth, c.naturalHeight);
    auto& props = host.images.properties[object];
    EXPECT_EQ(props.count(kImageXScale), size_t(c.xScaled));
    EXPECT_EQ(props.count(kImageYScale), size_t(c.yScaled));
    if (c.xScaled) {
      EXPECT_DOUBLE_EQ(props[kImageXScale], 50.0);
    }
    if (c.yScaled) {
      EXPECT_DOUBLE_EQ(props[kImageYScale], 50.0);
    }
    EXPECT_EQ(host.textChanges, changes);
    EXPECT_EQ(host.images.placements[object], placed);
    EXPECT_NE(f->images().first()->clipper, nullptr);
  }
}

TEST_F(ImagesTest, TwoLeftImagesStackFromVersion9AndOverlapBefore) {
  for (int32_t version : {8, 9}) {
    SCOPED_TRACE(version);
    RichEdit* f = field(version, version >= 9);
    f->setText(
        "<img src='a.png' width='20' height='100'>first<br><img src='b.png' width='20' height='100'>second",
        true);
    ASSERT_EQ(count(f), 2);
    const ImageTag* first = nth(f, 0);
    const ImageTag* second = nth(f, 1);
    EXPECT_EQ(first->lineTop, 0);
    const int32_t lineOne = f->computeLineMetrics(0).height;
    const int32_t stacked = version >= 9 ? f->scaleToDevice((100 + 8) * 20, true) : 0;
    EXPECT_EQ(second->lineTop, lineOne + stacked);
    // The y of each follows its line top.
    const double y0 = property(first->displayObject, kImageY), y1 = property(second->displayObject, kImageY);
    EXPECT_NEAR(y1 - y0, (lineOne + stacked) * 100.0 / f->scaleToDevice(2000, true), 1.0);
  }
}

TEST_F(ImagesTest, TheXOfAnImageByAlignmentAndVersion) {
  struct Case {
    const char* align;
    int32_t version;
    double x;
  } cases[] = {
      {"right", 8, 200 - 8 - 30 - 4},
      {"right", 9, 200 - 30 - 8},
      {"left", 8, 8},
      {"left", 9, 8 + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.align) + std::to_string(c.version));
    RichEdit* f = field(c.version, c.version >= 9);
    f->setText(std::string("<img src='a.png' width='30' height='20' align='") + c.align + "'>text", true);
    ASSERT_NE(f->images().first()->displayObject, nullptr);
    EXPECT_DOUBLE_EQ(property(f->images().first()->displayObject, kImageX), c.x);
  }
}

TEST_F(ImagesTest, ThePointOnABoxEdgeIsOutsideTheImage) {
  RichEdit* f = field(10);
  f->setText("<a href='http://img' target='_blank'><img src='a.png' width='30' height='20'></a>text", true);
  ImageTag* tag = f->images().first();
  const player::SRECT& r = f->geometry().definedBounds();
  const int32_t w = f->scaleToDevice((30 + 16) * 20, false), h = f->scaleToDevice((20 + 16) * 20, true);
  const int32_t top = r.ymin + tag->lineTop;
  struct Case {
    int32_t x, y;
    bool inside;
  } cases[] = {{r.xmin + 1, top + 1, true},  {r.xmin, top + 1, false},
               {r.xmin + w, top + 1, false}, {r.xmin + w - 1, top + h - 1, true},
               {r.xmin + 1, top + h, false}, {r.xmin + 1, top, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x * 100000 + c.y);
    EXPECT_EQ(f->imageAtPoint({c.x, c.y}), c.inside ? tag : nullptr);
  }
  // The image's link is the link at a point inside it.
  std::string_view target;
  EXPECT_EQ(f->findLinkAtPoint(r.xmin + 1, top + 1, &target), "http://img");
  EXPECT_EQ(target, "_blank");
  EXPECT_TRUE(f->hasLinkAtPoint(r.xmin + 1, top + 1));
}

TEST_F(ImagesTest, DeletingAPlaceholderRemovesItsImageAndMovesLaterOnesBack) {
  RichEdit* f = field(10);
  f->setText("ab<img src='a.png' width='10' height='10'>cd<img src='b.png' width='10' height='10'>ef", true);
  ASSERT_EQ(count(f), 2);
  ASSERT_EQ(nth(f, 0)->textPosition, 2);
  ASSERT_EQ(nth(f, 1)->textPosition, 5);
  player::SObject* gone = nth(f, 0)->displayObject;
  player::SObject* kept = nth(f, 1)->displayObject;
  // Text typed before them moves both on.
  f->setSelection(0, 0, 0);
  f->insertString(u"xy", true);
  EXPECT_EQ(nth(f, 0)->textPosition, 4);
  EXPECT_EQ(nth(f, 1)->textPosition, 7);
  // Before the first placeholder: nothing removed, both move back.
  f->deleteRange(0, 3);
  EXPECT_EQ(count(f), 2);
  EXPECT_EQ(nth(f, 0)->textPosition, 1);
  EXPECT_TRUE(host.images.removed.empty());
  // "b", the first placeholder and "c".
  f->deleteRange(0, 3);
  ASSERT_EQ(count(f), 1);
  EXPECT_EQ(f->images().first()->displayObject, kept);
  EXPECT_EQ(f->images().first()->textPosition, 1);
  EXPECT_EQ(host.images.removed, std::vector<player::SObject*>{gone});
  EXPECT_EQ(f->getText16(0, f->textLength()), u"d ef");
}

TEST_F(ImagesTest, LinksRaiseTheEventOrNavigateAsTheSandboxAllows) {
  struct Case {
    const char* url;
    const char* target;
    bool scriptObject, allowed, trusted;
    std::vector<std::string> events, navigations;
  } cases[] = {
      {"EVENT:x", "", true, true, false, {"x"}, {}},
      {"event:", "_blank", true, true, false, {""}, {}},
      {"event:x", "", false, true, false, {}, {"event:x|_self"}},  // no script object: a URL
      {"http://a", "", true, true, false, {}, {"http://a|_self"}},
      {"http://a", "_top", true, true, true, {}, {"http://a|_top|trusted"}},
      {"http://a", "", true, false, false, {}, {}},
      {"", "", true, true, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    RichEdit* f = field(10);
    host.scriptObject = c.scriptObject;
    host.images.allowNavigation = c.allowed;
    host.images.trust = c.trusted;
    host.images.linkEvents.clear();
    host.images.navigations.clear();
    host.images.sandboxCalls.clear();
    f->activateLink(c.url, c.target);
    EXPECT_EQ(host.images.linkEvents, c.events);
    EXPECT_EQ(host.images.navigations, c.navigations);
    // An event link never asks about navigating.
    EXPECT_EQ(host.images.sandboxCalls.empty(), !c.events.empty() || !*c.url);
  }
}

TEST_F(ImagesTest, AReleaseOverALinkedImageActivatesItAndHoverSkipsImages) {
  RichEdit* f = field(10);
  f->setText(
      "<a href='http://img'><img src='a.png' width='1' height='40' hspace='0'></a><a "
      "href='http://text'>linklink"
      "linklinklinklink</a>",
      true);
  const player::SRECT& r = f->geometry().definedBounds();
  const int32_t top = r.ymin + f->images().first()->lineTop;
  const player::SPOINT onImage{r.xmin + 10, top + 100};  // the box is 20 twips wide
  ASSERT_NE(f->imageAtPoint(onImage), nullptr);
  // A release far from its press still activates the image's link.
  f->mouseEvent(onImage.x + 300, onImage.y + 300, kPress, 1);
  EXPECT_TRUE(f->mouseEvent(onImage.x, onImage.y, kRelease, 0));
  EXPECT_EQ(host.images.navigations, std::vector<std::string>{"http://img|_self"});
  // During a drag it activates but leaves the release unhandled.
  host.images.navigations.clear();
  f->mouseEvent(onImage.x + 300, onImage.y + 300, kPress, 1);
  f->mouseEvent(onImage.x + 200, onImage.y + 200, kMove, 0);
  ASSERT_NE(f->pointer().dragState(), 0);
  EXPECT_FALSE(f->mouseEvent(onImage.x, onImage.y, kRelease, 0));
  EXPECT_EQ(host.images.navigations, std::vector<std::string>{"http://img|_self"});
  EXPECT_EQ(f->pointer().dragState(), 0);
  // The text link under the image is not hovered; beside the image it is.
  f->updateHover(onImage.x, f->computeLineMetrics(0).height / 2 + r.ymin);
  EXPECT_EQ(f->pointer().hoverLink().state, 0);
  const int32_t beside = int32_t(f->charIndexToX(0, 10, nullptr, false)) + 1;
  f->updateHover(beside, r.ymin + f->computeLineMetrics(0).height / 2);
  EXPECT_EQ(f->pointer().hoverLink().state, 1);
}

TEST_F(ImagesTest, ClassicAndSymbolImages) {
  // A classic field places a clip at the lowest free depth and queues its load.
  RichEdit* classic = field(7, false);
  player::SObject* child = host.images.make();
  child->setDepth(0);
  classic->displayObject()->setFirstChild(child);
  classic->setText("<img src='a.png'>x", true);
  EXPECT_EQ(host.images.calls, (std::vector<std::string>{"place a.png 1", "queue a.png"}));
  // A script symbol takes the instance's size, is named by the id and masked.
  host.images.calls.clear();
  RichEdit* symbol = field(10);
  symbol->setText("<img src='Star' id='star'>x", true);
  ImageTag* tag = symbol->images().first();
  ASSERT_NE(tag->displayObject, nullptr);
  EXPECT_EQ(tag->width, 30);
  EXPECT_EQ(tag->height, 20);
  EXPECT_EQ(leftMargin(symbol, 1), (30 + 2 * 8) * 20);  // laid out again with its size
  EXPECT_EQ(host.images.names[tag->displayObject], "star");
  EXPECT_NE(tag->clipper, nullptr);
  EXPECT_TRUE(host.images.sandboxCalls.empty() || host.images.sandboxCalls.back() != "load Star");
  // An unknown class is loaded as a URL; a classic symbol that is not exported places nothing.
  host.images.knownClass = false;
  host.images.calls.clear();
  field(10)->setText("<img src='Nothing'>x", true);
  EXPECT_EQ(host.images.calls, (std::vector<std::string>{"class Nothing", "loader Nothing"}));
  RichEdit* unknown = field(8, false);
  unknown->setText("<img src='Nothing'>x", true);
  EXPECT_EQ(unknown->images().first()->displayObject, nullptr);
  // A refused load makes no object.
  host.images.allowLoads = false;
  RichEdit* refused = field(10);
  refused->setText("<img src='b.png'>x", true);
  EXPECT_EQ(refused->images().first()->displayObject, nullptr);
}

TEST_F(ImagesTest, HugeSizesSaturateAndThousandsOfImagesLoadOnce) {
  RichEdit* f = field(10);
  f->setText(
      "<img src='a.png' width='2000000000' height='2000000000' hspace='2000000000' vspace='2000000000'>"
      "one two three four five",
      true);
  ImageTag* tag = f->images().first();
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(leftMargin(f, 1), 65535);
  EXPECT_NE(f->imageAtPoint({f->geometry().definedBounds().xmin + 1, f->geometry().definedBounds().ymin + 1}),
            nullptr);
  f->imageLoaded(tag->displayObject, 5, 5);
  EXPECT_TRUE(std::isfinite(property(tag->displayObject, kImageX)));

  std::string html;
  constexpr int32_t kImages = 3000;
  for (int32_t i = 0; i < kImages; ++i) html += "<img src='i.png' width='1' height='1'>w ";
  host.images.calls.clear();
  RichEdit* many = field(10);
  many->setText(html, true);
  EXPECT_EQ(count(many), kImages);
  EXPECT_EQ(int32_t(host.images.calls.size()), kImages);
  EXPECT_EQ(nth(many, kImages - 1)->textPosition, many->textLength() - 3);
}

TEST_F(ImagesTest, AutoSizeMakesRoomForTheImages) {
  for (int32_t version : {10, 11}) {
    SCOPED_TRACE(version);
    RichEdit* f = field(version);
    f->clearFlags(kEditWordWrap);
    f->setText("<img src='a.png' width='150' height='100'>ab", true);
    f->geometry().setAutoSizeMode(kAutoSizeLeft);
    f->layoutCache().setAutoSizeValid(false);
    const player::SRECT b = f->applyAutoSize();
    EXPECT_EQ(b.ymax - b.ymin, (100 + 2 * 8) * 20);
    // From version 11 the width covers the image's box too.
    EXPECT_EQ(b.xmax - b.xmin >= (150 + 2 * 8) * 20, version >= 11);
  }
}

TEST_F(ImagesTest, TheImageContainerCharacterIsMadeOnce) {
  FontMovie fonts(8, {moviewriter::defineEditText(2, moviewriter::EditTextDef{})});
  auto* object = new (gc) player::SObject();
  object->setCharacter(fonts.movie.findCharacter(2));
  RichEdit* f = RichEdit::create(object, &host);
  player::CharacterDefinition* container = f->imageContainerCharacter();
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->id, 65530);
  EXPECT_EQ(container->kind, player::kSpriteCharacter);
  EXPECT_EQ(f->imageContainerCharacter(), container);
}

}  // namespace
}  // namespace text::test
