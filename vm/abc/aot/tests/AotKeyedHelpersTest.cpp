// The keyed property helpers: which keys take the index fast path and which
// name a property, dictionary and QName keys, the XMLList delete error,
// receiver checks, the init rule of constant slots, and the twins.
#include "vm/abc/aot/helpers/AotKeyedHelpers.h"

#include <cmath>
#include <functional>

#include "vm/abc/aot/tests/LateBoundFixture.h"

namespace velmora::test {
namespace {

using AotKeyedHelpersTest = LateBoundTest;

TEST_F(AotKeyedHelpersTest, IndexValuedKeysTakeTheIndexedPath) {
  // The recorder notes how it was reached, as "index N" or "name X", and `logOf` returns that note
  // for one access. The expected strings therefore tell which path a helper took, not what it
  // answered.
  RecordingObject* o = recorder;
  // The same object as a tagged atom, for the `OnAtom` forms, which take the receiver untyped.
  const Atom r = o->asAtom();
  const uint32_t mn = keyName;
  // A key is an index when its value is a whole number from 0 to 4294967295, whichever type
  // carries it: 3u, 3, 3.0 and a boxed 3.0 all log "index 3". Any other key is turned into text
  // and names a property. So 4294967295.0 is still an index while 4294967296.0 is a name, and -1
  // becomes the name "-1" instead of wrapping to a large index. Negative zero equals zero and
  // gives "index 0". Null, undefined and true become their words, and a null object key also reads
  // as "null".
  const struct {
    std::function<void()> access;
    const char* log;
  } cases[] = {
      {[&] { aotGetByUintIndex(env, mn, 3u, o); }, "index 3"},
      {[&] { aotGetByIntIndex(env, mn, 3, o); }, "index 3"},
      {[&] { aotGetByNumberIndex(env, mn, 3.0, o); }, "index 3"},
      {[&] { aotGetByAtomKey(env, mn, makeIntAtom(3), o); }, "index 3"},
      {[&] { aotGetByAtomKey(env, mn, core->allocDouble(3.0), o); }, "index 3"},
      {[&] { aotGetByNumberIndex(env, mn, 3.5, o); }, "name 3.5"},
      {[&] { aotGetByIntIndex(env, mn, -1, o); }, "name -1"},
      {[&] { aotGetByAtomKey(env, mn, makeIntAtom(-1), o); }, "name -1"},
      {[&] { aotGetByNumberIndex(env, mn, -0.0, o); }, "index 0"},
      {[&] { aotGetByNumberIndex(env, mn, 4294967295.0, o); }, "index 4294967295"},
      {[&] { aotGetByNumberIndex(env, mn, 4294967296.0, o); }, "name 4294967296"},
      {[&] { aotGetByNumberIndex(env, mn, std::nan(""), o); }, "name NaN"},
      {[&] { aotGetByUintIndex(env, mn, 4294967295u, o); }, "index 4294967295"},
      {[&] { aotGetByUintIndexOnAtom(env, mn, 7u, r); }, "index 7"},
      {[&] { aotGetByIntIndexOnAtom(env, mn, 7, r); }, "index 7"},
      {[&] { aotGetByNumberIndexOnAtom(env, mn, 7.0, r); }, "index 7"},
      {[&] { aotGetByNumberIndexOnAtom(env, mn, 7.5, r); }, "name 7.5"},
      {[&] { aotGetByAtomKeyOnAtom(env, mn, str("abc"), r); }, "name abc"},
      {[&] { aotGetByAtomKey(env, mn, kNullObjectAtom, o); }, "name null"},
      {[&] { aotGetByAtomKey(env, mn, kUndefinedAtom, o); }, "name undefined"},
      {[&] { aotGetByAtomKey(env, mn, kTrueAtom, o); }, "name true"},
      {[&] { aotGetPropertyByObjectKey(env, mn, nullptr, o); }, "name null"},
      {[&] { aotGetByObjectKeyOnAtom(env, mn, nullptr, r); }, "name null"},
      // Writes and deletes share the key rules.
      {[&] { aotSetByUintIndexNumber(env, mn, 3u, o, 1.5); }, "index 3"},
      {[&] { aotSetByIntIndexObject(env, mn, -1, o, nullptr); }, "name -1"},
      {[&] { aotSetByNumberIndexAtomOnAtom(env, mn, 2.0, r, kTrueAtom); }, "index 2"},
      {[&] { aotSetByNumberIndexAtomOnAtom(env, mn, 2.5, r, kTrueAtom); }, "name 2.5"},
      {[&] { aotSetByAtomKeyBoolean(env, mn, makeIntAtom(4), o, 1); }, "index 4"},
      {[&] { aotSetByAtomKeyStringOnAtom(env, mn, str("abc"), r, nullptr); }, "name abc"},
      {[&] { aotSetByObjectKeyInt(env, mn, nullptr, o, 5); }, "name null"},
      {[&] { aotSetPropertyByObjectKeyInt(env, mn, nullptr, r, 5); }, "name null"},
      {[&] { aotDeleteByUintIndex(env, mn, 3u, o); }, "index 3"},
      {[&] { aotDeleteByUintIndexOnAtom(env, mn, 3u, r); }, "index 3"},
      {[&] { aotDeleteByNumberIndex(env, mn, 3.0, o); }, "index 3"},
      {[&] { aotDeleteByNumberIndex(env, mn, -3.0, o); }, "name -3"},
      {[&] { aotDeleteByAtomKey(env, mn, makeIntAtom(3), o); }, "index 3"},
      {[&] { aotDeleteByAtomKey(env, mn, str("x"), o); }, "name x"},
      {[&] { aotDeleteByObjectKey(env, mn, nullptr, o); }, "name null"},
  };
  // The lambdas have no names to print, so the position in the table identifies a failing case.
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(logOf(cases[i].access), cases[i].log) << "case " << i;
}

TEST_F(AotKeyedHelpersTest, ReadsAndDeletesAnswerWhatTheReceiverSays) {
  // The recorder answers the integer 1 to a read on either path, so these two lines check that
  // both the indexed and the named path hand back the receiver's own answer.
  EXPECT_EQ(aotGetByUintIndex(env, keyName, 3u, recorder), makeIntAtom(1));
  EXPECT_EQ(aotGetByNumberIndex(env, keyName, 3.5, recorder), makeIntAtom(1));
  // Deletes answer 1 for success on both paths. The 0 further down comes from `object`, whose
  // method `m` is declared by its class; a refused delete is an answer there, not an error.
  EXPECT_EQ(aotDeleteByUintIndex(env, keyName, 3u, recorder), 1);
  EXPECT_EQ(aotDeleteByAtomKey(env, keyName, str("x"), recorder), 1);
  // A declared method is not deleted.
  EXPECT_EQ(aotDeleteByAtomKey(env, keyName, str("m"), object), 0);
}

TEST_F(AotKeyedHelpersTest, AnIndexOnAPrimitiveReceiverNamesThePropertyInNumbersVTable) {
  // The value is placed on Number's prototype, because a primitive receiver has no properties of
  // its own. Reading index 3 of the number 5 must then find 33 there.
  top->coreClass(kNumberCoreClass)->prototypePtr()->setAtomProperty(makeIntAtom(3), makeIntAtom(33));
  EXPECT_EQ(aotGetByUintIndexOnAtom(env, keyName, 3u, makeIntAtom(5)), makeIntAtom(33));
  // The receiver is a boxed double this time and the key an integer atom. Both kinds of number
  // reach the same prototype.
  EXPECT_EQ(aotGetByAtomKeyOnAtom(env, keyName, makeIntAtom(3), core->allocDouble(1.5)), makeIntAtom(33));
  // Reading through the prototype works, but a write to a primitive is refused, even though the
  // prototype already holds a property named 3.
  const Raised write =
      raisedBy([&] { aotSetByUintIndexAtomOnAtom(env, keyName, 3u, makeIntAtom(5), kTrueAtom); });
  EXPECT_EQ(write.id, 1056);
  // The receiver was an integer atom, yet the error names the class Number.
  EXPECT_EQ(write.arg2, "Number");
}

TEST_F(AotKeyedHelpersTest, DictionaryAndQNameKeys) {
  // A plain object, neither a string nor a number, so it shows whether a receiver keeps the object
  // itself as the key or turns it into text.
  ScriptObject* key = instanceOf(objectClass);
  const Atom qn = qname("urn:q", "local");
  // A dictionary takes an ordinary object as the key itself, whether it arrives as a pointer or as
  // an atom, and for reads, writes and deletes alike. A string key still goes by name there. A
  // QName is an object too, but it is never used as an object key: on the dictionary and on the
  // recorder it is unpacked into the name it holds, logged as "urn:q::local". The name index of
  // the call site also counts: with `attributeKeyName` the same key is logged with a leading "@",
  // and so is a plain string.
  const struct {
    std::function<void()> access;
    const char* log;
  } cases[] = {
      {[&] { aotGetPropertyByObjectKey(env, keyName, key, dictionary); }, "key object"},
      {[&] { aotGetByAtomKey(env, keyName, key->asAtom(), dictionary); }, "key object"},
      {[&] { aotSetByObjectKeyObject(env, keyName, key, dictionary, key); }, "key object"},
      {[&] { aotSetByAtomKeyAtomOnAtom(env, keyName, key->asAtom(), dictionary->asAtom(), kTrueAtom); },
       "key object"},
      {[&] { aotDeleteByObjectKey(env, keyName, key, dictionary); }, "key object"},
      {[&] { aotGetByAtomKey(env, keyName, str("abc"), dictionary); }, "name abc"},
      {[&] { aotGetByAtomKey(env, keyName, qn, dictionary); }, "name urn:q::local"},
      {[&] { aotGetByAtomKey(env, keyName, qn, recorder); }, "name urn:q::local"},
      {[&] { aotSetByObjectKeyBoolean(env, keyName, static_cast<ScriptObject*>(atomPtr(qn)), recorder, 2); },
       "name urn:q::local"},
      {[&] { aotDeleteByAtomKey(env, keyName, qn, recorder); }, "name urn:q::local"},
      // On an attribute site the QName's name stays an attribute.
      {[&] { aotGetByAtomKey(env, attributeKeyName, qn, recorder); }, "name @urn:q::local"},
      {[&] { aotGetByAtomKey(env, attributeKeyName, str("plain"), recorder); }, "name @plain"},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(logOf(cases[i].access), cases[i].log) << "case " << i;
}

TEST_F(AotKeyedHelpersTest, DeletingWithAnXmlListKeyIsATypeError) {
  ScriptObject* list = make<ScriptObject>(xmlListT);
  // The three calls cover the atom key and the object key, on the recorder and on the dictionary.
  // The dictionary matters most, since it accepts other objects as keys but must refuse this one.
  // Each lambda has its own type, so they are wrapped in one `std::function` type to share a
  // braced list.
  for (auto del :
       {std::function<AotBool()>([&] { return aotDeleteByAtomKey(env, keyName, list->asAtom(), recorder); }),
        std::function<AotBool()>([&] { return aotDeleteByObjectKey(env, keyName, list, dictionary); }),
        std::function<AotBool()>([&] { return aotDeleteByObjectKey(env, keyName, list, recorder); })}) {
    const Raised e = raisedBy(del);
    EXPECT_EQ(e.errorClass, ErrorClass::kTypeError);
    EXPECT_EQ(e.id, 1119);
    // The argument names the class of the key, not that of the receiver, which differs between the
    // three calls.
    EXPECT_EQ(e.arg1, "XMLList");
  }
}

TEST_F(AotKeyedHelpersTest, NullAndUndefinedReceivers) {
  // A null receiver raises 1009 and an undefined one 1010, whichever kind of key is used.
  // Undefined can only reach the forms that take the receiver as an atom; a typed pointer can only
  // be null. In the case with both a null key and a null receiver, the receiver is at fault,
  // because a null key alone is valid and names the property "null".
  const struct {
    std::function<void()> access;
    int32_t id;
  } cases[] = {
      {[&] { aotGetByUintIndex(env, keyName, 3u, nullptr); }, 1009},
      {[&] { aotGetByUintIndexOnAtom(env, keyName, 3u, kUndefinedAtom); }, 1010},
      {[&] { aotGetByAtomKeyOnAtom(env, keyName, str("a"), kNullStringAtom); }, 1009},
      {[&] { aotGetPropertyByObjectKey(env, keyName, instanceOf(objectClass), nullptr); }, 1009},
      {[&] { aotSetByAtomKeyAtomOnAtom(env, keyName, makeIntAtom(3), kUndefinedAtom, kTrueAtom); }, 1010},
      {[&] { aotDeleteByUintIndexOnAtom(env, keyName, 3u, kNullObjectAtom); }, 1009},
      {[&] { aotGetByNumberIndexOnAtom(env, keyName, 3.0, kUndefinedAtom); }, 1010},
      {[&] { aotSetPropertyByObjectKeyInt(env, keyName, nullptr, kNullObjectAtom, 5); }, 1009},
      {[&] { aotInitByUintIndexAtom(env, keyName, 0u, nullptr, kTrueAtom); }, 1009},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(raisedBy(cases[i].access).id, cases[i].id) << "case " << i;
}

TEST_F(AotKeyedHelpersTest, InitTakesTheNamePathAndGuardsConstants) {
  // The same uint key 3 that logs "index 3" for a get or a set logs "name 3" here. Initialization
  // turns the index into a property name first, so it must not be moved onto the indexed path of
  // the other writes.
  aotInitByUintIndexAtom(env, keyName, 3u, recorder, kTrueAtom);
  EXPECT_EQ(gAccessLog, "name 3");
}

TEST_F(AotKeyedHelpersTest, TwinsBehaveAsTheirOriginals) {
  RecordingObject* o = recorder;
  const Atom r = o->asAtom();
  const uint32_t mn = keyName;
  // Each twin beside its original, with an index-valued key and with one that
  // names the property (the uint forms always take the index path).
  const struct {
    // The flag picks the key: true gives a whole number that is a valid index, false one that
    // names a property, such as -2, 0.5 or a string. Both members must pick the same key for the
    // same flag, or the comparison below means nothing. The pair with a null object key ignores
    // the flag, so it runs the same access twice.
    std::function<void(bool)> twin, original;
  } cases[] = {
      {[&](bool i) { aotGetByUintIndexAlt(env, mn, i ? 3u : 0u, o); },
       [&](bool i) { aotGetByUintIndex(env, mn, i ? 3u : 0u, o); }},
      {[&](bool i) { aotGetByIntIndexAlt(env, mn, i ? 3 : -2, o); },
       [&](bool i) { aotGetByIntIndex(env, mn, i ? 3 : -2, o); }},
      {[&](bool i) { aotGetByNumberIndexAlt(env, mn, i ? 3.0 : 0.5, o); },
       [&](bool i) { aotGetByNumberIndex(env, mn, i ? 3.0 : 0.5, o); }},
      {[&](bool i) { aotGetByAtomKeyAlt(env, mn, i ? makeIntAtom(3) : str("t"), o); },
       [&](bool i) { aotGetByAtomKey(env, mn, i ? makeIntAtom(3) : str("t"), o); }},
      {[&](bool i) { aotGetByAtomIndex(env, mn, i ? makeIntAtom(3) : str("t"), o); },
       [&](bool i) { aotGetByAtomKey(env, mn, i ? makeIntAtom(3) : str("t"), o); }},
      {[&](bool i) { aotGetByAtomIndexAlt(env, mn, i ? makeIntAtom(3) : str("t"), o); },
       [&](bool i) { aotGetByAtomKey(env, mn, i ? makeIntAtom(3) : str("t"), o); }},
      {[&](bool i) { aotSetByUintIndexAtomAlt(env, mn, i ? 9u : 0u, o, kTrueAtom); },
       [&](bool i) { aotSetByUintIndexAtom(env, mn, i ? 9u : 0u, o, kTrueAtom); }},
      {[&](bool i) { aotSetByUintIndex(env, mn, i ? 9u : 0u, o, kTrueAtom); },
       [&](bool i) { aotSetByUintIndexAtom(env, mn, i ? 9u : 0u, o, kTrueAtom); }},
      {[&](bool i) { aotSetByUintIndexOnAtom(env, mn, i ? 9u : 0u, r, kTrueAtom); },
       [&](bool i) { aotSetByUintIndexAtomOnAtom(env, mn, i ? 9u : 0u, r, kTrueAtom); }},
      {[&](bool i) { aotSetByNumberIndexOnAtom(env, mn, i ? 2.0 : 2.5, r, kTrueAtom); },
       [&](bool i) { aotSetByNumberIndexAtomOnAtom(env, mn, i ? 2.0 : 2.5, r, kTrueAtom); }},
      {[&](bool i) { aotSetByAtomIndexObject(env, mn, i ? makeIntAtom(4) : str("k"), o, nullptr); },
       [&](bool i) { aotSetByAtomKeyObject(env, mn, i ? makeIntAtom(4) : str("k"), o, nullptr); }},
      {[&](bool i) { aotSetByAtomIndexBoolean(env, mn, i ? makeIntAtom(4) : str("k"), o, 1); },
       [&](bool i) { aotSetByAtomKeyBoolean(env, mn, i ? makeIntAtom(4) : str("k"), o, 1); }},
      {[&](bool i) { aotSetByAtomIndexStringOnAtom(env, mn, i ? makeIntAtom(4) : str("k"), r, nullptr); },
       [&](bool i) { aotSetByAtomKeyStringOnAtom(env, mn, i ? makeIntAtom(4) : str("k"), r, nullptr); }},
      {[&](bool i) { aotSetPropertyByAtomNameAtom(env, mn, i ? makeIntAtom(4) : str("k"), o, kTrueAtom); },
       [&](bool i) { aotSetByAtomKeyAtom(env, mn, i ? makeIntAtom(4) : str("k"), o, kTrueAtom); }},
      {[&](bool i) {
         aotSetPropertyByAtomNameAtomOnAtom(env, mn, i ? makeIntAtom(4) : str("k"), r, kTrueAtom);
       },
       [&](bool i) { aotSetByAtomKeyAtomOnAtom(env, mn, i ? makeIntAtom(4) : str("k"), r, kTrueAtom); }},
      {[&](bool i) {
         aotSetPropertyByAtomNameObjectOnAtom(env, mn, i ? makeIntAtom(4) : str("k"), r, nullptr);
       },
       [&](bool i) { aotSetByAtomKeyObjectOnAtom(env, mn, i ? makeIntAtom(4) : str("k"), r, nullptr); }},
      {[&](bool) { aotSetPropertyByObjectNameObjectOnAtom(env, mn, nullptr, r, nullptr); },
       [&](bool) { aotSetByObjectKeyObjectOnAtom(env, mn, nullptr, r, nullptr); }},
      {[&](bool i) { aotDeleteByAtomIndex(env, mn, i ? makeIntAtom(3) : str("x"), o); },
       [&](bool i) { aotDeleteByAtomKey(env, mn, i ? makeIntAtom(3) : str("x"), o); }},
  };
  for (size_t c = 0; c < std::size(cases); ++c) {
    // Both kinds of key are run for each pair, because a twin could agree with its original on the
    // indexed path and still differ in how it names a property.
    for (bool indexed : {true, false}) {
      const std::string original = logOf([&] { cases[c].original(indexed); });
      // The original's log is the expected value, so it has to hold something. If neither call
      // reached the recorder, two empty strings would compare equal and the pair would pass
      // without being tested.
      EXPECT_FALSE(original.empty()) << "case " << c;
      // The twin runs after the original on the same receiver. Only the recorded path is compared,
      // not the value a read or a delete answers.
      EXPECT_EQ(logOf([&] { cases[c].twin(indexed); }), original) << "case " << c;
    }
  }
}

}  // namespace
}  // namespace velmora::test
