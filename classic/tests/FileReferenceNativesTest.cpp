// The classic FileReference and FileReferenceList natives over a fake
// file-reference service: the results of every refusal (settings, missing
// file, bad field names, bad type lists), what the service is handed, the
// accessors the constructor adds (postData keeping its text for "" and
// "null", dates as classic Dates) and the record released with its object.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "classic/tests/ClassicNativesFixture.h"
#include "classic/values/ClassicDate.h"
#include "classic/values/ScriptAccessors.h"
#include "player/core/ClassicFileReferences.h"

namespace classic::test {
namespace {

std::string filterText(const std::vector<player::FileFilterEntry>* filters) {
  if (!filters) return "(none)";
  std::string out;
  auto text = [](const player::PlumoString& s) { return std::string(s.c_str() ? s.c_str() : ""); };
  for (const auto& f : *filters)
    out += "[" + text(f.description) + "|" + text(f.extension) + "|" + text(f.macType) + "]";
  return out;
}

// Records what each record is asked; answers what the test sets.
struct FakeFiles final : player::ClassicFileReferences {
  uintptr_t createRecord(gc::RCObject*) override {
    calls.push_back("create");
    return ++lastRecord;
  }
  void releaseRecord(uintptr_t record) override { released.push_back(record); }
  player::ClassicFileSettings settings(uintptr_t) override { return current; }
  bool browse(uintptr_t, const std::vector<player::FileFilterEntry>* filters) override {
    calls.push_back("browse " + filterText(filters));
    return answer;
  }
  bool browseMultiple(gc::RCObject*, const std::vector<player::FileFilterEntry>* filters) override {
    calls.push_back("browseMultiple " + filterText(filters));
    return answer;
  }
  bool mayUpload(uintptr_t) override { return chosen; }
  bool upload(uintptr_t, const std::string& url, const std::string& field, bool test) override {
    calls.push_back("upload " + url + " " + field + (test ? " test" : ""));
    return answer;
  }
  bool download(uintptr_t, const std::string& url, const std::string* name) override {
    calls.push_back("download " + url + " " + (name ? *name : "(none)"));
    return answer;
  }
  void cancel(uintptr_t) override { calls.push_back("cancel"); }
  player::ClassicFileInfo info(uintptr_t) override { return file; }
  void setPostData(uintptr_t, const std::string& text) override { file.postData = text; }

  player::ClassicFileSettings current{false, false, false, false, true};
  bool answer = true;
  bool chosen = true;
  player::ClassicFileInfo file;
  uintptr_t lastRecord = 0;
  std::vector<std::string> calls;
  std::vector<uintptr_t> released;
};

struct FilesHost final : TestHost {
  player::ClassicFileReferences* fileReferences() override { return files; }
  player::ClassicFileReferences* files = nullptr;
};

class FileReferenceNativesTest : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    // The natives reach the service through their host.
    filesHost.files = &files;
    makeNatives(filesHost);
  }
  void TearDown() override {
    for (ScriptObject* made : made) releaseNative(made);
    NativesTest::TearDown();
  }

  // A classic file reference: a plain object the constructor (index 200)
  // gave its accessors and record.
  ScriptObject* fileReference() {
    ScriptObject* self = object();
    direct(fileReferenceNatives, 200, ScriptAtom{}, {value(self)});
    made.push_back(self);
    return self;
  }
  // The call's result as text: "true", "false", "undefined" or the text.
  std::string call(ScriptObject* self, int32_t index, std::vector<ScriptAtom> args,
                   ClassicNativeHandler handler = fileReferenceNatives) {
    const ScriptAtom& result = direct(handler, index, value(self), std::move(args));
    if (result.kind() == kAtomUndefined) return "undefined";
    if (result.kind() == kAtomFalse) return result.booleanValue() ? "true" : "false";
    return text(result);
  }
  // The accessor function the constructor gave the property.
  ScriptObject* accessor(ScriptObject* self, const char* property, bool getter) {
    ScriptAccessorRecord* record = self->findAccessorRecord(name(property));
    if (!record) return nullptr;
    return objectOfAtom(getter ? record->getter : record->setter);
  }
  // The property read through its getter, run by the call routine.
  const ScriptAtom& read(ScriptObject* self, const char* property) {
    ScriptObject* getter = accessor(self, property, true);
    EXPECT_NE(getter, nullptr) << property;
    ScriptAtom::setUndefined(last);
    if (getter) calls->callFunction(getter, self, {}, last, false);
    return last;
  }
  void store(ScriptObject* self, const char* property, const ScriptAtom& value) {
    ScriptObject* setter = accessor(self, property, false);
    ASSERT_NE(setter, nullptr) << property;
    HeldAtom ignored;
    calls->callFunction(setter, self, std::span<const ScriptAtom>(&value, 1), ignored.atom, false);
  }
  ScriptObject* typed(const char* description, const char* extension, const char* macType = nullptr) {
    ScriptObject* o = object();
    if (description) set(o, "description", string(description));
    if (extension) set(o, "extension", string(extension));
    if (macType) set(o, "macType", string(macType));
    return o;
  }
  std::string seen() {
    std::string out;
    for (const std::string& c : files.calls) out += (out.empty() ? "" : "; ") + c;
    files.calls.clear();
    return out;
  }

  FakeFiles files;
  FilesHost filesHost;
  std::vector<ScriptObject*> made;
};

TEST_F(FileReferenceNativesTest, BrowseParsesTheTypeListOrRefusesWithoutStartingAnything) {
  ScriptObject* self = fileReference();
  EXPECT_EQ(seen(), "create");
  const ScriptAtom both =
      value(arrayOf({value(typed("Text", "*.txt", "TEXT")), value(typed("Any", "*.*", "****"))}));
  const ScriptAtom plain = value(arrayOf({value(typed("Images", "*.png;*.gif"))}));
  const ScriptAtom mixed =
      value(arrayOf({value(typed("Text", "*.txt", "TEXT")), value(typed("Any", "*.*"))}));
  const ScriptAtom mixedOther =
      value(arrayOf({value(typed("Any", "*.*")), value(typed("Text", "*.txt", "TEXT"))}));
  const ScriptAtom noExtension = value(arrayOf({value(typed("Text", nullptr))}));
  const ScriptAtom emptyDescription = value(arrayOf({value(typed("", "*.txt"))}));
  const ScriptAtom emptyMacType = value(arrayOf({value(typed("Text", "*.txt", ""))}));
  const ScriptAtom notObjects = value(arrayOf({number(1)}));
  const ScriptAtom empty = value(arrayOf({}));
  const struct {
    const char* label;
    std::vector<ScriptAtom> args;
    const char* result;
    const char* seen;
  } cases[] = {
      {"no argument", {}, "true", "browse (none)"},
      {"mac types on all", {both}, "true", "browse [Text|*.txt|TEXT][Any|*.*|****]"},
      {"no mac types", {plain}, "true", "browse [Images|*.png;*.gif|]"},
      {"mixed mac types", {mixed}, "false", ""},
      {"mixed, first without", {mixedOther}, "false", ""},
      {"no extension", {noExtension}, "false", ""},
      {"empty description", {emptyDescription}, "false", ""},
      {"empty mac type", {emptyMacType}, "false", ""},
      {"elements not objects", {notObjects}, "false", ""},
      {"empty list", {empty}, "false", ""},
      {"not an object", {string("*.txt")}, "false", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(call(self, 0, c.args), c.result);
    EXPECT_EQ(seen(), c.seen);
  }
  // The service's answer is the result.
  files.answer = false;
  EXPECT_EQ(call(self, 0, {}), "false");
  EXPECT_EQ(seen(), "browse (none)");
}

TEST_F(FileReferenceNativesTest, SettingsAndMissingRecordsRefuseEveryCall) {
  using S = player::ClassicFileSettings;
  const struct {
    const char* label;
    S settings;
    int32_t index;
    const char* result;
  } cases[] = {
      {"disabled: browse", S{true, false, false, false, true}, 0, "false"},
      {"disabled: cancel", S{true, false, false, false, true}, 3, "false"},
      {"both blocked: name", S{false, true, true, false, true}, 300, "false"},
      {"uploads blocked: browse", S{false, false, true, false, true}, 0, "false"},
      {"uploads blocked: upload", S{false, false, true, false, true}, 1, "false"},
      {"downloads blocked: download", S{false, true, false, false, true}, 2, "false"},
      {"no networking: browse", S{false, false, false, true, true}, 0, "false"},
      {"no user action: browse", S{false, false, false, false, false}, 0, "false"},
      {"no user action: download", S{false, false, false, false, false}, 2, "false"},
      {"no user action: upload", S{false, false, false, false, false}, 1, "true"},
      {"downloads blocked: upload", S{false, true, false, false, true}, 1, "true"},
  };
  ScriptObject* self = fileReference();
  seen();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    files.current = c.settings;
    EXPECT_EQ(call(self, c.index, {string("http://files.example/in")}), c.result);
    if (std::string(c.result) == "false") {
      EXPECT_EQ(seen(), "");
    }
    seen();
  }
  // Another kind of object, or one the constructor gave no record, is not
  // served; nor is anything without a service.
  files.current = S{false, false, false, false, true};
  ScriptObject* plain = object();
  EXPECT_EQ(call(plain, 0, {}), "undefined");
  filesHost.files = nullptr;
  EXPECT_EQ(call(self, 0, {}), "undefined");
  EXPECT_EQ(seen(), "");
}

TEST_F(FileReferenceNativesTest, UploadChecksTheFileAndFieldNameBeforeTheServiceSeesIt) {
  ScriptObject* self = fileReference();
  seen();
  // A fresh record (nothing chosen): false, the service never asked.
  files.chosen = false;
  EXPECT_EQ(call(self, 1, {string("http://files.example/in")}), "false");
  EXPECT_EQ(seen(), "");
  files.chosen = true;
  const struct {
    const char* label;
    std::vector<ScriptAtom> args;
    const char* result;
    const char* seen;
  } cases[] = {
      {"default field",
       {string("http://files.example/in")},
       "true",
       "upload http://files.example/in Filedata"},
      {"given field, test",
       {string("u"), string("picked"), ScriptAtom{kAtomTrue}},
       "true",
       "upload u picked test"},
      {"field null", {string("u"), string("null")}, "false", ""},
      {"field empty", {string("u"), string("")}, "false", ""},
      {"field of null", {string("u"), ScriptAtom{kAtomNull}}, "false", ""},
      {"no URL", {}, "true", "upload  Filedata"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(call(self, 1, c.args), c.result);
    EXPECT_EQ(seen(), c.seen);
  }
  files.answer = false;
  EXPECT_EQ(call(self, 1, {string("u")}), "false");
  // Download: an empty URL is refused; the name is handed over as given.
  files.answer = true;
  seen();
  EXPECT_EQ(call(self, 2, {string("")}), "false");
  EXPECT_EQ(call(self, 2, {string("http://files.example/r.pdf")}), "true");
  EXPECT_EQ(call(self, 2, {string("http://files.example/r.pdf"), string("mine.pdf")}), "true");
  EXPECT_EQ(call(self, 3, {}), "undefined");
  EXPECT_EQ(
      seen(),
      "download http://files.example/r.pdf (none); download http://files.example/r.pdf mine.pdf; cancel");
}

TEST_F(FileReferenceNativesTest, TheAccessorsReadTheRecordAndPostDataKeepsItsTextForEmptyAndNull) {
  ScriptObject* self = fileReference();
  // Nothing known: every getter leaves undefined.
  for (const char* property :
       {"name", "type", "size", "modificationDate", "creationDate", "creator", "postData"})
    EXPECT_EQ(read(self, property).kind(), kAtomUndefined) << property;
  files.file.name = "report.txt";
  files.file.type = ".txt";
  files.file.size = 4294967295.0;
  files.file.creator = "report.txt";
  files.file.modified = 1700000000123.0;
  files.file.created = 0.0;
  EXPECT_EQ(text(read(self, "name")), "report.txt");
  EXPECT_EQ(text(read(self, "type")), ".txt");
  EXPECT_EQ(read(self, "size").numberValue(), 4294967295.0);
  EXPECT_EQ(text(read(self, "creator")), "report.txt");
  for (const auto& [property, expected] :
       {std::pair{"modificationDate", 1700000000123.0}, {"creationDate", 0.0}}) {
    ScriptObject* date = objectOfAtom(read(self, property));
    ASSERT_NE(date, nullptr) << property;
    double t = -1;
    EXPECT_TRUE(dateValueOf(date, t));
    EXPECT_EQ(t, expected);
    releaseNative(date);
  }
  // The read-only accessors ignore a store.
  store(self, "name", string("other.txt"));
  EXPECT_EQ(text(read(self, "name")), "report.txt");
  // postData: "" and "null" keep the text, anything else replaces it.
  const struct {
    ScriptAtom value;
    const char* kept;
  } stores[] = {
      {string("a=1&b=2"), "a=1&b=2"},     {string(""), "a=1&b=2"}, {string("null"), "a=1&b=2"},
      {ScriptAtom{kAtomNull}, "a=1&b=2"}, {number(5), "5"},
  };
  for (const auto& s : stores) {
    store(self, "postData", s.value);
    EXPECT_EQ(text(read(self, "postData")), s.kept);
  }
}

TEST_F(FileReferenceNativesTest, TheListBrowseMakesAnEmptyFileListAndTheRecordGoesWithItsObject) {
  ScriptObject* list = object();
  set(list, "fileList", string("old"));
  EXPECT_EQ(
      call(list, 0, {value(arrayOf({value(typed("Text", "*.txt", "TEXT")), value(typed("Any", "*.*"))}))},
           fileReferenceListNatives),
      "false");
  EXPECT_EQ(text(get(list, "fileList")), "old");
  EXPECT_EQ(call(list, 0, {}, fileReferenceListNatives), "true");
  EXPECT_EQ(seen(), "browseMultiple (none)");
  ScriptObject* fileList = objectOfAtom(get(list, "fileList"));
  ASSERT_NE(fileList, nullptr);
  EXPECT_EQ(fileList->getLength(), 0);
  EXPECT_EQ(call(list, 1, {}, fileReferenceListNatives), "undefined");
  files.current.userAction = false;
  EXPECT_EQ(call(list, 0, {}, fileReferenceListNatives), "false");
  EXPECT_EQ(seen(), "");

  // A second construction keeps the record; the release lets it go once.
  ScriptObject* self = fileReference();
  direct(fileReferenceNatives, 200, ScriptAtom{}, {value(self)});
  EXPECT_EQ(seen(), "create");
  releaseNative(self);
  EXPECT_EQ(files.released, std::vector<uintptr_t>{files.lastRecord});
}

TEST_F(FileReferenceNativesTest, TheRecordsViewOfTheObjectCallsItsHandlersWithTheObjectFirst) {
  // The handler keeps its receiver and arguments on the receiver.
  ScriptObject* handler = native([](ScriptObject*, void* record) {
    auto* c = classic::test::call(record);
    ScriptObject* self = objectOfAtom(c->thisValue);
    if (!self) return;
    self->setNumberNamed("count", c->argc);
    for (int32_t i = 0; i < c->argc; ++i)
      self->setVariableNamed(("a" + std::to_string(i)).c_str(), c->args[i], 0);
  });
  ScriptObject* self = object();
  set(self, "onHTTPError", value(handler));
  set(self, "onUploadCompleteData", value(handler));
  std::unique_ptr<player::ClassicFileObject> view = newClassicFileObject(*calls, self);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->alive());
  EXPECT_EQ(view->securityContext(), self->securityContext());
  view->callHandler("onHTTPError", {404.0});
  EXPECT_EQ(numberOf(self, "count"), 2);
  EXPECT_EQ(objectOfAtom(get(self, "a0")), self);
  EXPECT_EQ(numberOf(self, "a1"), 404);
  view->callHandler("onUploadCompleteData", {std::string("thanks")});
  EXPECT_EQ(text(get(self, "a1")), "thanks");
  // A missing handler, or a variable that is no function, does nothing.
  set(self, "count", number(0));
  set(self, "onComplete", number(1));
  view->callHandler("onComplete", {});
  view->callHandler("onCancel", {});
  EXPECT_EQ(numberOf(self, "count"), 0);
  view->setPinned(true);
  view->setPinned(false);
  EXPECT_EQ(newClassicFileObject(*calls, nullptr), nullptr);
}

TEST_F(FileReferenceNativesTest, TheListsViewAppendsNewFileReferencesToItsFileList) {
  ScriptObject* list = object();
  std::unique_ptr<player::ClassicFileList> view = newClassicFileList(*natives, list);
  ASSERT_NE(view, nullptr);
  // No "fileList", or no class under the path: nothing made.
  EXPECT_EQ(view->appendNewEntry(), 0u);
  ScriptObject* fileList = arrayOf({});
  set(list, "fileList", value(fileList));
  EXPECT_EQ(view->appendNewEntry(), 0u);
  EXPECT_EQ(seen(), "");
  // The class's constructor makes a plain object; the entry gets its
  // accessors and record, and joins the list.
  ScriptObject* constructor = native([](ScriptObject*, void*) {});
  ScriptAtom::assign(lookup.paths["plumo.net.FileReference"], value(constructor));
  const uintptr_t first = view->appendNewEntry();
  EXPECT_NE(first, 0u);
  EXPECT_EQ(seen(), "create");
  ASSERT_EQ(fileList->getLength(), 1);
  HeldAtom element;
  fileList->getElement(0, element.atom);
  ScriptObject* entry = objectOfAtom(element.atom);
  ASSERT_NE(entry, nullptr);
  made.push_back(entry);
  EXPECT_NE(accessor(entry, "name", true), nullptr);
  files.file.name = "chosen.txt";
  EXPECT_EQ(text(read(entry, "name")), "chosen.txt");
  EXPECT_EQ(files.lastRecord, first);
}

}  // namespace
}  // namespace classic::test
