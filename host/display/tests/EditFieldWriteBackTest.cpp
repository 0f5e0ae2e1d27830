// The editor's text into a text field of the engine's test host: a changed
// text replaces the field's and tells its change and writes its bound
// variable; an edit that leaves the HTML text as it was tells nothing;
// the editor's selection is restored after the write.
#include "host/display/EditFieldWriteBack.h"

#include <gtest/gtest.h>

#include <string>

#include "textfields/tests/RichEditFakes.h"

namespace host::test {
namespace {

class EditFieldWriteBackTest : public text::test::FieldTest {
 protected:
  text::RichEdit* field(const char* variable) {
    auto* object = new (gc) player::SObject();
    player::MATRIX identity;
    player::matrixSetIdentity(&identity, &host.raster);
    object->setMatrixPlain(identity);
    text::RichEdit* f = text::RichEdit::create(object, &host);
    f->addFlags(text::kEditMultiline);
    f->geometry().setDefinedBounds(player::SRECT{0, 4000, 0, 4000});
    f->geometry().setBounds(player::SRECT{0, 4000, 0, 4000});
    if (variable) f->setVariableName(variable);
    f->setText("hello", false);
    host.textChanges = 0;
    host.writes.clear();
    return f;
  }
  static std::u16string text(text::RichEdit* f) { return f->getText16(0, f->textLength()); }
};

TEST_F(EditFieldWriteBackTest, OnlyAChangedTextTellsItsChange) {
  text::RichEdit* f = field("greeting");
  EXPECT_FALSE(writeEditorTextToField(*f, "hello", {kNotFound, 0}));
  EXPECT_EQ(text(f), u"hello");
  EXPECT_EQ(host.textChanges, 0) << "unchanged HTML gives no change";
  EXPECT_TRUE(host.writes.empty()) << "and no variable update";

  EXPECT_TRUE(writeEditorTextToField(*f, "hello \xF0\x9F\x98\x80", {2, 3}));
  EXPECT_EQ(text(f), u"hello \U0001F600");
  EXPECT_EQ(host.textChanges, 1);
  ASSERT_EQ(host.writes.size(), 1u);
  EXPECT_NE(host.writes[0].find("hello"), std::string::npos) << host.writes[0];
  EXPECT_EQ(f->selection().start(), 2) << "the editor's selection is restored";
  EXPECT_EQ(f->selection().end(), 5);
}

TEST_F(EditFieldWriteBackTest, AnUnboundFieldTellsItsChangeAlone) {
  text::RichEdit* f = field(nullptr);
  EXPECT_TRUE(writeEditorTextToField(*f, "", {kNotFound, 0}));
  EXPECT_EQ(text(f), u"");
  EXPECT_EQ(host.textChanges, 1);
  EXPECT_TRUE(host.writes.empty());
}

}  // namespace
}  // namespace host::test
