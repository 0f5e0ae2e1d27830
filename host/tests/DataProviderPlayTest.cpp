// The application block's list data model in a played movie, through the
// script harness: the data provider's event log over each operation (the
// pre-change and change events' type, items and indexes), its range and
// conversion errors with their messages and no event, the conversion of
// Arrays and XML, what it copies and what it hands out, the unique sort
// that fails between its two events, a change made by a listener inside
// "preDataChange", the texts and clones of DataChangeEvent and ListEvent,
// the collection items' texts, and the index conversions cross-checked
// with node's ToUint32 and ToInt32.
//
// Events are heard by an Array's own push bound to it, so each event the
// provider sends is kept in order; the re-entrant listener is a function
// whose body is C++.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/AppBlock.h"
#include "app/appAbc.h"
#include "binding/core/PlayerToplevel.h"
#include "host/tests/ComponentProbes.h"
#include "host/tests/ScriptHarness.h"
#include "tools/moviewriter/Movie.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/e4x/XMLClass.h"
#include "vm/e4x/XMLObject.h"

namespace player::test {
// The file's own names, apart from those of the play tests built beside it.
namespace data_provider_play {
namespace {

using namespace probes;

namespace mw = moviewriter;
namespace app = velmora::abc::app;
using velmora::Atom;
using velmora::kNullObjectAtom;
using velmora::kTrueAtom;
using Log = std::vector<std::string>;

// A movie of the block's stub whose document is the block's plain dynamic
// MovieClip.
std::vector<uint8_t> dataMovie() {
  mw::Movie m(10, {0, 2000, 0, 2000}, 24.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.add(mw::setBackgroundColor({255, 255, 255, 255}));
  m.add(mw::doAbc2(1, "", app::kStub));
  const std::vector<mw::Symbol> symbols = {{0, "pz.core.ComponentShim"}};
  m.add(mw::symbolClass(symbols));
  for (int32_t i = 0; i < 4; ++i) m.showFrame();
  return m.fws();
}

uint32_t lengthOf(ScriptAccess& s, Atom list) { return velmora::atomToUint32(s.get(list, "length")); }

// An item as text: a record by its label, anything else by its string form.
std::string itemText(ScriptAccess& s, Atom item) {
  if (velmora::atomIsObject(item) && !velmora::atomIsNull(item)) return s.text(s.get(item, "label"));
  return s.text(item);
}
// A list as "[x,y]".
std::string listText(ScriptAccess& s, Atom list) {
  std::string out = "[";
  for (uint32_t i = 0, n = lengthOf(s, list); i < n; ++i)
    out += (i ? "," : "") + itemText(s, s.call(list, "getItemAt", {s.number(i)}));
  return out + "]";
}
std::string arrayText(ScriptAccess& s, Atom array) {
  std::string out = "[";
  for (uint32_t i = 0, n = lengthOf(s, array); i < n; ++i)
    out += (i ? "," : "") + itemText(s, object(array)->getUintProperty(i));
  return out + "]";
}

// "type changeType items startIndex endIndex" of a data-change event.
std::string eventText(ScriptAccess& s, Atom event) {
  std::ostringstream out;
  out << s.text(s.get(event, "type")) << " " << s.text(s.get(event, "changeType")) << " "
      << arrayText(s, s.get(event, "items")) << " " << s.text(s.get(event, "startIndex")) << " "
      << s.text(s.get(event, "endIndex"));
  return out.str();
}

// Both events of the provider heard in one list, kept on the document.
Atom hearChanges(ScriptAccess& s, Atom provider) {
  const Heard heard = newHeard(s);
  for (const char* type : {"preDataChange", "dataChange"})
    s.call(provider, "addEventListener", {s.string(type), heard.push});
  s.set(s.document(), "heard", heard.list);
  return heard.list;
}
Log logOf(ScriptAccess& s, Atom heard) {
  Log log;
  for (uint32_t i = 0, n = lengthOf(s, heard); i < n; ++i)
    log.push_back(eventText(s, object(heard)->getUintProperty(i)));
  return log;
}

// A function whose body is C++, kept beside it by object (a function's
// layout is its class's).
using NativeBody = std::function<void(Atom event)>;
std::unordered_map<const velmora::ScriptObject*, std::unique_ptr<NativeBody>> nativeBodies;

class NativeListener final : public velmora::FunctionObject {
 public:
  using velmora::FunctionObject::FunctionObject;
  Atom call(int32_t, Atom* argv) override {
    (*nativeBodies.at(this))(argv[1]);
    return velmora::kUndefinedAtom;
  }
};

Atom nativeListener(ScriptAccess& s, NativeBody body) {
  auto* functions =
      static_cast<velmora::FunctionClass*>(s.toplevel()->builtinClassAt(velmora::kFunctionClassId));
  velmora::FunctionObject* model = functions->createEmptyFunction();
  auto* made = velmora::ScriptObject::createSized<NativeListener>(model->vtable, model->vtable,
                                                                  model->functionEnvironment());
  nativeBodies[made] = std::make_unique<NativeBody>(std::move(body));
  return made->asAtom();
}

// Appends to an Array, as its push does.
void push(Atom array, Atom item) { static_cast<velmora::ArrayObject*>(object(array))->push(&item, 1); }

// An XML object of the text, parsed in the public namespace.
Atom xmlOf(ScriptAccess& s, const char* text) {
  velmora::AvmCore* core = s.toplevel()->core();
  auto* cls = static_cast<velmora::XMLClass*>(s.toplevel()->xmlClass());
  velmora::XMLObject* parsed =
      velmora::XMLObject::createFromText(cls, core->newStringFromUtf8Z(text), core->publicNamespace());
  parsed->setNode(cls->selectConvertedNode(parsed->node()));
  return parsed->asAtom();
}

// A plain record with a label.
Atom record(ScriptAccess& s, const char* label) {
  const Atom made = s.construct("Object");
  s.set(made, "label", s.string(label));
  return made;
}

class DataProviderPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(movie.loaded());
    ASSERT_TRUE(movie.step(2));
    play([](ScriptAccess& s) { s.call(s.document(), "stop"); });
  }
  void TearDown() override { nativeBodies.clear(); }
  void play(const std::function<void(ScriptAccess&)>& use) { ASSERT_TRUE(movie.script(use)); }
  ScriptHarness movie{&appblock::descriptor(), dataMovie()};
};

// What one row works on: a provider of the records a, b and c (built from
// the Array source, whose first item is a record, so the same records),
// or an empty one, and records that are not in it.
struct Three {
  Atom a, b, c, x, y;
  Atom source;
  Atom provider;
};
Three three(ScriptAccess& s, bool empty) {
  Three t{record(s, "a"), record(s, "b"), record(s, "c"), record(s, "x"), record(s, "y"), 0, 0};
  t.source = s.construct("Array");
  for (Atom item : {t.a, t.b, t.c}) push(t.source, item);
  t.provider = empty ? s.construct("pz.data.DataProvider") : s.construct("pz.data.DataProvider", {t.source});
  s.set(s.document(), "three", t.provider);
  return t;
}
Atom arrayOf(ScriptAccess& s, std::initializer_list<Atom> items) {
  const Atom made = s.construct("Array");
  for (Atom item : items) push(made, item);
  return made;
}

// Each row runs one operation on a new provider and gives the events it
// sent, "pre" for "preDataChange" and "post" for "dataChange", with the
// items afterwards.
TEST_F(DataProviderPlay, EachOperationSendsItsEventsWithTheirItemsAndIndexes) {
  using Op = std::function<void(ScriptAccess&, const Three&)>;
  auto call = [](const char* name, std::function<std::vector<Atom>(ScriptAccess&, const Three&)> args) {
    return Op([name, args](ScriptAccess& s, const Three& t) {
      const std::vector<Atom> values = args(s, t);
      switch (values.size()) {
        case 0:
          s.call(t.provider, name);
          break;
        case 1:
          s.call(t.provider, name, {values[0]});
          break;
        default:
          s.call(t.provider, name, {values[0], values[1]});
      }
    });
  };
  const struct {
    const char* name;
    bool empty;
    Op op;
    Log events;
    const char* after;
  } rows[] = {
      {"addItem on an empty provider",
       true,
       call("addItem", [](auto&, auto& t) { return std::vector{t.x}; }),
       {"pre add [x] 4294967295 4294967295", "post add [x] 0 0"},
       "[x]"},
      {"addItem",
       false,
       call("addItem", [](auto&, auto& t) { return std::vector{t.x}; }),
       {"pre add [x] 2 2", "post add [x] 3 3"},
       "[a,b,c,x]"},
      {"addItemAt inside",
       false,
       call("addItemAt",
            [](auto& s, auto& t) {
              return std::vector{t.x, s.number(1)};
            }),
       {"pre add [x] 1 1", "post add [x] 1 1"},
       "[a,x,b,c]"},
      {"addItemAt the length appends",
       false,
       call("addItemAt",
            [](auto& s, auto& t) {
              return std::vector{t.x, s.number(3)};
            }),
       {"pre add [x] 3 3", "post add [x] 3 3"},
       "[a,b,c,x]"},
      {"addItemsAt",
       false,
       call("addItemsAt",
            [](auto& s, auto& t) {
              return std::vector{arrayOf(s, {t.x, t.y}), s.number(1)};
            }),
       {"pre add [x,y] 1 2", "post add [x,y] 1 2"},
       "[a,x,y,b,c]"},
      {"addItemsAt of nothing",
       false,
       call("addItemsAt",
            [](auto& s, auto&) {
              return std::vector{arrayOf(s, {}), s.number(1)};
            }),
       {"pre add [] 1 0", "post add [] 1 0"},
       "[a,b,c]"},
      {"addItems",
       false,
       call("addItems", [](auto& s, auto& t) { return std::vector{arrayOf(s, {t.x})}; }),
       {"pre add [x] 3 3", "post add [x] 3 3"},
       "[a,b,c,x]"},
      {"concat",
       false,
       call("concat",
            [](auto& s, auto& t) {
              return std::vector{arrayOf(s, {t.x, t.y})};
            }),
       {"pre add [x,y] 3 4", "post add [x,y] 3 4"},
       "[a,b,c,x,y]"},
      {"merge of a new item and a present one",
       false,
       call("merge",
            [](auto& s, auto& t) {
              return std::vector{arrayOf(s, {t.x, t.a, t.x})};
            }),
       {"pre add [] 3 2", "post add [x] 3 3"},
       "[a,b,c,x]"},
      {"merge that adds nothing",
       false,
       call("merge", [](auto&, auto& t) { return std::vector{t.source}; }),
       {"pre add [] 3 2", "post add [] 4294967295 4294967295"},
       "[a,b,c]"},
      {"removeItemAt",
       false,
       call("removeItemAt", [](auto& s, auto&) { return std::vector{s.number(1)}; }),
       {"pre remove [b] 1 1", "post remove [b] 1 1"},
       "[a,c]"},
      {"removeItem",
       false,
       call("removeItem", [](auto&, auto& t) { return std::vector{t.c}; }),
       {"pre remove [c] 2 2", "post remove [c] 2 2"},
       "[a,b]"},
      {"removeItem of an absent item",
       false,
       call("removeItem", [](auto&, auto& t) { return std::vector{t.x}; }),
       {},
       "[a,b,c]"},
      {"removeAll gives the count as endIndex",
       false,
       call("removeAll", [](auto&, auto&) { return std::vector<Atom>{}; }),
       {"pre removeAll [a,b,c] 0 3", "post removeAll [a,b,c] 0 3"},
       "[]"},
      {"replaceItemAt carries the old item",
       false,
       call("replaceItemAt",
            [](auto& s, auto& t) {
              return std::vector{t.y, s.number(1)};
            }),
       {"pre replace [b] 1 1", "post replace [b] 1 1"},
       "[a,y,c]"},
      {"replaceItem",
       false,
       call("replaceItem",
            [](auto&, auto& t) {
              return std::vector{t.y, t.a};
            }),
       {"pre replace [a] 0 0", "post replace [a] 0 0"},
       "[y,b,c]"},
      {"replaceItem of an absent item",
       false,
       call("replaceItem",
            [](auto&, auto& t) {
              return std::vector{t.y, t.x};
            }),
       {},
       "[a,b,c]"},
      {"sortOn a field, descending",
       false,
       call("sortOn",
            [](auto& s, auto&) {
              return std::vector{s.string("label"), s.number(2)};
            }),
       {"pre sort [a,b,c] 0 2", "post sort [c,b,a] 0 2"},
       "[c,b,a]"},
      {"invalidateItemAt",
       false,
       call("invalidateItemAt", [](auto& s, auto&) { return std::vector{s.number(2)}; }),
       {"post invalidate [c] 2 2"},
       "[a,b,c]"},
      {"invalidateItem",
       false,
       call("invalidateItem", [](auto&, auto& t) { return std::vector{t.b}; }),
       {"post invalidate [b] 1 1"},
       "[a,b,c]"},
      {"invalidateItem of an absent item",
       false,
       call("invalidateItem", [](auto&, auto& t) { return std::vector{t.x}; }),
       {},
       "[a,b,c]"},
      {"invalidate gives the count as endIndex",
       false,
       call("invalidate", [](auto&, auto&) { return std::vector<Atom>{}; }),
       {"post invalidateAll [a,b,c] 0 3"},
       "[a,b,c]"},
  };
  play([&](ScriptAccess& s) {
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      const Three t = three(s, row.empty);
      const Atom heard = hearChanges(s, t.provider);
      row.op(s, t);
      Log expected;
      for (const std::string& e : row.events)
        expected.push_back(
            (e.starts_with("pre ") ? "preDataChange" + e.substr(3) : "dataChange" + e.substr(4)));
      EXPECT_EQ(logOf(s, heard), expected);
      EXPECT_EQ(listText(s, t.provider), row.after);
    }
  });
}

// What the operations return, undefined items read as null.
TEST_F(DataProviderPlay, OperationsReturnTheItemsTheyTookOrFound) {
  play([](ScriptAccess& s) {
    const Three t = three(s, false);
    EXPECT_EQ(s.call(t.provider, "getItemAt", {s.number(1)}), t.b);
    EXPECT_EQ(number(s.call(t.provider, "getItemIndex", {t.c})), 2);
    EXPECT_EQ(number(s.call(t.provider, "getItemIndex", {t.x})), -1);
    EXPECT_EQ(s.call(t.provider, "replaceItemAt", {t.x, s.number(0)}), t.a);
    EXPECT_EQ(s.call(t.provider, "replaceItem", {t.y, t.x}), t.x);
    EXPECT_EQ(s.call(t.provider, "replaceItem", {t.x, t.a}), kNullObjectAtom);
    EXPECT_EQ(s.call(t.provider, "removeItemAt", {s.number(0)}), t.y);
    EXPECT_EQ(s.call(t.provider, "removeItem", {t.c}), t.c);
    EXPECT_EQ(s.call(t.provider, "removeItem", {t.c}), kNullObjectAtom);
    EXPECT_EQ(number(s.get(t.provider, "length")), 1);

    // An undefined item, copied from a sparse source Array.
    const Atom sparse = s.construct("Array");
    push(sparse, t.a);
    s.set(sparse, "length", s.number(3));
    const Atom holes = s.construct("pz.data.DataProvider", {sparse});
    EXPECT_EQ(number(s.get(holes, "length")), 3);
    EXPECT_EQ(s.call(holes, "getItemAt", {s.number(1)}), kNullObjectAtom);
    EXPECT_EQ(s.call(holes, "replaceItemAt", {t.b, s.number(1)}), kNullObjectAtom);
    EXPECT_EQ(s.call(holes, "removeItemAt", {s.number(2)}), kNullObjectAtom);

    for (Atom nothing : {kNullObjectAtom, velmora::kUndefinedAtom})
      EXPECT_EQ(lengthOf(s, s.construct("pz.data.DataProvider", {nothing})), 0u)
          << "null and undefined: empty";

    const Atom numbers = s.construct("pz.data.DataProvider");
    EXPECT_EQ(s.text(s.call(numbers, "toString")), "DataProvider []");
    s.call(numbers, "addItem", {s.number(1)});
    s.call(numbers, "addItem", {s.number(2)});
    EXPECT_EQ(s.text(s.call(numbers, "toString")), "DataProvider [1 , 2]");
  });
}

// Range checks and conversions fail with their messages before any event
// and any change; the errors carry id 0.
TEST_F(DataProviderPlay, FailedChecksThrowTheirMessagesBeforeAnyEvent) {
  const auto range = [](const char* index, const char* maximum) {
    return std::string("DataProvider index (") + index + ") is not in acceptable range (0 - " + maximum + ")";
  };
  const auto conversion = [](const char* value) {
    return std::string("Error: Type Coercion failed: cannot convert ") + value + " to Array or DataProvider.";
  };
  using Op = std::function<void(ScriptAccess&, const Three&)>;
  const struct {
    const char* name;
    bool empty;
    Op op;
    const char* errorClass;
    std::string message;
  } rows[] = {
      {"getItemAt past the end", false,
       [](auto& s, auto& t) { s.call(t.provider, "getItemAt", {s.number(5)}); }, "RangeError",
       range("5", "2")},
      {"getItemAt(0) on an empty provider", true,
       [](auto& s, auto& t) { s.call(t.provider, "getItemAt", {s.number(0)}); }, "RangeError",
       range("0", "-1")},
      {"a uint of 2^31 shows negative", false,
       [](auto& s, auto& t) { s.call(t.provider, "getItemAt", {s.number(2147483648.0)}); }, "RangeError",
       range("-2147483648", "2")},
      {"addItemAt past the length", false,
       [](auto& s, auto& t) {
         s.call(t.provider, "addItemAt", {t.x, s.number(4)});
       },
       "RangeError", range("4", "3")},
      {"removeItemAt the length", false,
       [](auto& s, auto& t) { s.call(t.provider, "removeItemAt", {s.number(3)}); }, "RangeError",
       range("3", "2")},
      {"replaceItemAt the length", false,
       [](auto& s, auto& t) {
         s.call(t.provider, "replaceItemAt", {t.x, s.number(3)});
       },
       "RangeError", range("3", "2")},
      {"invalidateItemAt(-1)", false,
       [](auto& s, auto& t) { s.call(t.provider, "invalidateItemAt", {s.number(-1)}); }, "RangeError",
       range("-1", "2")},
      {"the range before the source", false,
       [](auto& s, auto& t) {
         s.call(t.provider, "addItemsAt", {s.number(5), s.number(9)});
       },
       "RangeError", range("9", "3")},
      {"a provider of 5", false, [](auto& s, auto&) { s.construct("pz.data.DataProvider", {s.number(5)}); },
       "TypeError", conversion("5")},
      {"addItems(null)", false, [](auto& s, auto& t) { s.call(t.provider, "addItems", {kNullObjectAtom}); },
       "TypeError", conversion("null")},
      {"merge(undefined)", false,
       [](auto& s, auto& t) { s.call(t.provider, "merge", {velmora::kUndefinedAtom}); }, "TypeError",
       conversion("null")},
      {"an XMLList is no XML", false,
       [](auto& s, auto& t) {
         const Atom xml = xmlOf(s, "<r><a>one</a><a>two</a></r>");
         const Atom list = s.get(xml, "a");
         s.call(t.provider, "addItemsAt", {list, s.number(0)});
       },
       "TypeError", conversion("<a>one</a>\n<a>two</a>")},
  };
  play([&](ScriptAccess& s) {
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      const Three t = three(s, row.empty);
      const Atom heard = hearChanges(s, t.provider);
      const ScriptAccess::Thrown thrown = s.thrown([&] { row.op(s, t); });
      EXPECT_EQ(thrown.errorClass, row.errorClass);
      EXPECT_EQ(thrown.id, 0);
      EXPECT_EQ(thrown.message, row.message);
      EXPECT_EQ(lengthOf(s, heard), 0u);
      EXPECT_EQ(listText(s, t.provider), row.empty ? "[]" : "[a,b,c]");
    }
  });
}

// Arrays whose first item is a String or a Number wrap every item into a
// new label and data record; other Arrays are copied; another provider
// gives its items; an XML document gives one record a child, attributes
// first and simple children overwriting them.
TEST_F(DataProviderPlay, SourcesConvertToItems) {
  play([](ScriptAccess& s) {
    // "label|data|type of data" of each item.
    const auto records = [&](Atom provider) {
      std::vector<std::string> out;
      for (uint32_t i = 0, n = lengthOf(s, provider); i < n; ++i) {
        const Atom item = s.call(provider, "getItemAt", {s.number(i)});
        const Atom data = s.get(item, "data");
        const char* kind = velmora::atomIsString(data)   ? "string"
                           : velmora::atomIsNumber(data) ? "number"
                                                         : "other";
        out.push_back(s.text(s.get(item, "label")) + "|" + s.text(data) + "|" + kind);
      }
      return out;
    };
    const Atom mixed = arrayOf(s, {s.string("a"), s.number(7)});
    EXPECT_EQ(records(s.construct("pz.data.DataProvider", {mixed})),
              (std::vector<std::string>{"a|a|string", "7|7|number"}));

    const Atom item = record(s, "r");
    s.set(item, "data", s.string("d"));
    const Atom numberFirst = arrayOf(s, {s.number(3), item});
    const Atom wrapped = s.construct("pz.data.DataProvider", {numberFirst});
    EXPECT_EQ(s.text(s.get(s.call(wrapped, "getItemAt", {s.number(1)}), "label")), "[object Object]");
    EXPECT_EQ(s.get(s.call(wrapped, "getItemAt", {s.number(1)}), "data"), item);

    const Atom recordFirst = arrayOf(s, {item, s.string("later")});
    const Atom kept = s.construct("pz.data.DataProvider", {recordFirst});
    EXPECT_EQ(s.call(kept, "getItemAt", {s.number(0)}), item);
    EXPECT_EQ(s.text(s.call(kept, "getItemAt", {s.number(1)})), "later");

    // Two equal strings make two records, so merge adds both; the same
    // record twice is added once.
    const Atom merged = s.construct("pz.data.DataProvider");
    s.call(merged, "merge", {arrayOf(s, {s.string("z"), s.string("z")})});
    EXPECT_EQ(lengthOf(s, merged), 2u);
    s.call(merged, "merge", {arrayOf(s, {item, item})});
    EXPECT_EQ(lengthOf(s, merged), 3u);

    const Atom fromProvider = s.construct("pz.data.DataProvider", {kept});
    EXPECT_EQ(s.call(fromProvider, "getItemAt", {s.number(0)}), item);
    s.call(fromProvider, "addItem", {s.string("own")});
    EXPECT_EQ(lengthOf(s, kept), 2u) << "the providers share no Array";

    const Atom xml = xmlOf(s,
                           "<root><item label=\"One\" data=\"1\"/>"
                           "<item><label>Two</label><data>2</data></item>"
                           "<item label=\"attribute\" data=\"3\"><label>child</label><deep><x/></deep></item>"
                           "</root>");
    EXPECT_EQ(records(s.construct("pz.data.DataProvider", {xml})),
              (std::vector<std::string>{"One|1|string", "Two|2|string", "child|3|string"}));
    const Atom third = s.call(s.construct("pz.data.DataProvider", {xml}), "getItemAt", {s.number(2)});
    EXPECT_EQ(s.get(third, "deep"), velmora::kUndefinedAtom) << "complex content adds nothing";
  });
}

// The provider copies what it is given and hands out copies, but for the
// result of sort, which is its own Array.
TEST_F(DataProviderPlay, TheProviderOwnsItsArray) {
  play([](ScriptAccess& s) {
    const Three t = three(s, false);
    push(t.source, t.x);
    EXPECT_EQ(lengthOf(s, t.provider), 3u) << "pushing to the source leaves the provider";

    const Atom copy = s.call(t.provider, "toArray");
    s.call(t.provider, "removeAll");
    EXPECT_EQ(lengthOf(s, t.provider), 0u);
    EXPECT_EQ(arrayText(s, copy), "[a,b,c]") << "toArray survives removeAll";

    const Atom strings = s.construct("pz.data.DataProvider");
    for (const char* text : {"c", "a", "b"}) s.call(strings, "addItem", {s.string(text)});
    const Atom sorted = s.call(strings, "sort");
    EXPECT_EQ(arrayText(s, sorted), "[a,b,c]");
    push(sorted, s.string("d"));
    EXPECT_EQ(listText(s, strings), "[a,b,c,d]") << "sort returns the provider's own Array";

    // clone applies the constructor's conversion: a first string wraps.
    const Atom cloned = s.call(strings, "clone");
    EXPECT_EQ(s.text(s.get(s.call(cloned, "getItemAt", {s.number(3)}), "data")), "d");
    const Atom records = s.construct("pz.data.DataProvider", {t.source});
    EXPECT_EQ(s.call(s.call(records, "clone"), "getItemAt", {s.number(3)}), t.x);
  });
}

// The unique option finds two equal items: the sort gives 0, its coercion
// to Array fails with TypeError 1034 after the pre-change event, and the
// items keep their order.
TEST_F(DataProviderPlay, AUniqueSortOfDuplicatesFailsBetweenItsEvents) {
  play([](ScriptAccess& s) {
    const Atom strings = s.construct("pz.data.DataProvider");
    for (const char* text : {"b", "a", "b"}) s.call(strings, "addItem", {s.string(text)});
    const Atom heard = hearChanges(s, strings);
    const ScriptAccess::Thrown thrown = s.thrown([&] { s.call(strings, "sort", {s.number(4)}); });
    EXPECT_EQ(thrown.errorClass, "TypeError");
    EXPECT_EQ(thrown.id, 1034);
    EXPECT_EQ(logOf(s, heard), Log{"preDataChange sort [b,a,b] 0 2"});
    EXPECT_EQ(listText(s, strings), "[b,a,b]");
  });
}

// A listener that adds an item while it hears the first "preDataChange":
// its change runs with its own pair of events inside the outer pair, and
// the outer change event reads the length after it.
TEST_F(DataProviderPlay, AChangeInsideThePreChangeEventCompletesFirst) {
  play([](ScriptAccess& s) {
    const Atom provider = s.construct("pz.data.DataProvider");
    s.set(s.document(), "reentered", provider);
    const Atom nested = record(s, "nested");
    s.set(s.document(), "nested", nested);
    bool once = false;
    const Atom heard = hearChanges(s, provider);
    const Atom listener = nativeListener(s, [&](Atom) {
      if (once) return;
      once = true;
      s.call(provider, "addItem", {nested});
    });
    s.call(provider, "addEventListener", {s.string("preDataChange"), listener});
    s.call(provider, "addItem", {record(s, "outer")});
    EXPECT_EQ(logOf(s, heard), (Log{"preDataChange add [outer] 4294967295 4294967295",
                                    "preDataChange add [nested] 4294967295 4294967295",
                                    "dataChange add [nested] 0 0", "dataChange add [outer] 1 1"}));
    EXPECT_EQ(listText(s, provider), "[nested,outer]");
  });
}

// The events' texts, their default indexes and their clones; a list event
// dispatched again reaches its listeners as a clone without index and item.
TEST_F(DataProviderPlay, EventsPrintAndCloneTheirFields) {
  play([](ScriptAccess& s) {
    const Atom items = arrayOf(s, {s.string("i")});
    const Atom added = s.construct("pz.events.DataChangeEvent",
                                   {s.string("dataChange"), s.string("add"), items, s.number(2)});
    EXPECT_EQ(s.text(s.call(added, "toString")),
              "[DataChangeEvent type=\"dataChange\" changeType=\"add\" startIndex=2 endIndex=2 bubbles=false "
              "cancelable=false]");
    const Atom spanned =
        s.construct("pz.events.DataChangeEvent",
                    {s.string("preDataChange"), s.string("sort"), items, s.number(0), s.number(3)});
    EXPECT_EQ(number(s.get(spanned, "startIndex")), 0);
    EXPECT_EQ(number(s.get(spanned, "endIndex")), 3);
    const Atom unset =
        s.construct("pz.events.DataChangeEvent", {s.string("dataChange"), s.string("change"), items});
    EXPECT_EQ(number(s.get(unset, "startIndex")), 4294967295.0);
    EXPECT_EQ(number(s.get(unset, "endIndex")), 4294967295.0);
    const Atom copy = s.call(unset, "clone");
    EXPECT_EQ(s.text(s.call(copy, "toString")),
              "[DataChangeEvent type=\"dataChange\" changeType=\"change\" startIndex=4294967295 "
              "endIndex=4294967295 bubbles=false cancelable=false]");
    EXPECT_EQ(s.get(copy, "items"), items) << "the same array";

    const Atom plain = s.construct("pz.events.ListEvent", {s.string("itemClick")});
    EXPECT_EQ(
        s.text(s.call(plain, "toString")),
        "[ListEvent type=\"itemClick\" bubbles=false cancelable=false columnIndex=-1 rowIndex=-1 index=-1 "
        "item=null]");
    const Atom item = record(s, "it");
    const Atom full = s.construct("pz.events.ListEvent", {s.string("itemRollOver"), kTrueAtom, kTrueAtom,
                                                          s.number(1), s.number(2), s.number(4), item});
    EXPECT_TRUE(velmora::atomIsInteger(s.get(full, "rowIndex"))) << "the int row, typed Object";
    EXPECT_EQ(number(s.get(full, "rowIndex")), 2);
    EXPECT_EQ(s.get(full, "item"), item);
    EXPECT_EQ(
        s.text(s.call(s.call(full, "clone"), "toString")),
        "[ListEvent type=\"itemRollOver\" bubbles=true cancelable=true columnIndex=1 rowIndex=2 index=-1 "
        "item=null]");

    // Dispatched twice: the second time the dispatcher sends a clone.
    const Atom target = s.construct("plumo.events.EventDispatcher");
    const Heard heard = newHeard(s);
    s.set(s.document(), "heardItems", heard.list);
    s.call(target, "addEventListener", {s.string("itemRollOver"), heard.push});
    s.call(target, "dispatchEvent", {full});
    s.call(target, "dispatchEvent", {full});
    ASSERT_EQ(lengthOf(s, heard.list), 2u);
    const Atom again = object(heard.list)->getUintProperty(1);
    EXPECT_EQ(number(s.get(object(heard.list)->getUintProperty(0), "index")), 4);
    EXPECT_EQ(number(s.get(again, "index")), -1);
    EXPECT_EQ(s.get(again, "item"), kNullObjectAtom);

    for (const char* cls : {"pz.data.SimpleCollectionItem", "pz.data.TileListCollectionItem"}) {
      const std::string name = std::string(cls).substr(8);
      const Atom made = s.construct(cls);
      EXPECT_EQ(s.text(s.call(made, "toString")), "[" + name + ": null,null]");
      s.set(made, "label", s.string("A"));
      s.set(made, name == "SimpleCollectionItem" ? "data" : "source", s.string("B"));
      s.set(made, "extra", s.string("E"));
      EXPECT_EQ(s.text(s.call(made, "toString")), "[" + name + ": A,B]");
    }
  });
}

// node's ToUint32 and ToInt32 (>>> 0 and | 0) of each value, "u i" a line.
std::vector<std::pair<double, double>> nodeConversions(const std::vector<std::string>& values) {
  std::string script = "for (const v of [";
  for (size_t i = 0; i < values.size(); ++i) script += (i ? "," : "") + values[i];
  script += "]) console.log((v >>> 0) + ' ' + (v | 0))";
  const std::string command = std::string(PLUMO_NODE) + " -e \"" + script + "\"";
  std::vector<std::pair<double, double>> out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  double u = 0, i = 0;
  while (fscanf(pipe, "%lf %lf", &u, &i) == 2) out.push_back({u, i});
  pclose(pipe);
  return out;
}

// An index given as each value reaches a DataChangeEvent's int parameter
// and is read back from its uint slot as node's ToUint32; a uint index
// reaches the range check as node's ToInt32, which the message shows.
TEST_F(DataProviderPlay, IndexConversionsAgreeWithNode) {
  const std::vector<double> values = {-1, 2147483648.0, 4294967301.0, std::nan("")};
  const auto expected = nodeConversions({"-1", "2 ** 31", "2 ** 32 + 5", "NaN"});
  ASSERT_EQ(expected.size(), values.size()) << "node ran";
  EXPECT_EQ(expected[0], (std::pair<double, double>{4294967295.0, -1}));
  play([&](ScriptAccess& s) {
    for (size_t k = 0; k < values.size(); ++k) {
      SCOPED_TRACE(expected[k].second);
      const Atom event =
          s.construct("pz.events.DataChangeEvent",
                      {s.string("dataChange"), s.string("add"), s.construct("Array"), s.number(values[k])});
      EXPECT_EQ(number(s.get(event, "startIndex")), expected[k].first);
      EXPECT_EQ(number(s.get(event, "endIndex")), expected[k].first);
      const Atom empty = s.construct("pz.data.DataProvider");
      const ScriptAccess::Thrown thrown =
          s.thrown([&] { s.call(empty, "getItemAt", {s.number(values[k])}); });
      std::ostringstream message;
      message << "DataProvider index (" << int64_t(expected[k].second)
              << ") is not in acceptable range (0 - -1)";
      EXPECT_EQ(thrown.message, message.str());
    }
  });
}

}  // namespace
}  // namespace data_provider_play
}  // namespace player::test
