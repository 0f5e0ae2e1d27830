// libFuzzer entry of HTML text in text fields (clang builds only): the
// first byte picks the movie version and the field's flags, the rest is
// the htmlText a script or a movie's edit-text character gives an HTML
// field. The text is read, the field laid out and written back as HTML,
// and that HTML read again, on a fresh heap per input.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/tests/FuzzerEntries.h"
#include "player/movie/tests/MovieFakes.h"
#include "textfields/tests/RichEditFakes.h"

namespace {

using namespace text;

struct HtmlFuzzRun : test::FieldTest {
  void TestBody() override {}
  using FieldTest::SetUp;
  using FieldTest::TearDown;

  void one(const uint8_t* data, size_t size) {
    if (size == 0) return;
    const uint8_t mode = data[0];
    const int32_t version = 6 + mode % 5;
    player::test::FakeSeams fakes;
    auto movie = std::make_unique<player::ScriptPlayer>(fakes.seams());
    movie->version = uint8_t(version);
    host.raster.version = version;
    test::ZVECharFormat format;
    format.setFontName("Arial", version);
    format.height = -240;
    RichEdit* field = RichEdit::createMeasuring(gc, &host, movie.get(), format);
    uint32_t flags = kEditHtml;
    if (mode & 0x08) flags |= kEditMultiline;
    if (mode & 0x10) flags |= kEditWordWrap;
    if (mode & 0x20) flags |= kEditPassword;
    if (mode & 0x40) flags |= kEditAutoSize;
    field->setFlags(flags);
    field->geometry().setDefinedBounds(player::SRECT{0, 4000, 0, 2000});
    field->setText(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), true);
    field->visibleLineCount();
    field->scrollOffset();
    const player::PlumoString written = field->getHtmlText();
    const std::string again = written.c_str() ? written.c_str() : "";
    field->setText(again, true);
    field->buildHtmlText(0, field->textLength());
    field->getText16(0, field->textLength(), nullptr);
  }
};

}  // namespace

PLUMO_FUZZER_FRESH_ENTRY(HtmlFuzzRun)
