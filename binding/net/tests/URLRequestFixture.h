// The fixture of the URL request's tests: a player core whose permission
// check grants "httpAll" on request, requests made through their class,
// header records and arrays, and a body run as code of a remote context.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "base/tests/BodyRef.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/net/NetConnection.h"
#include "library/player/playerAbc/net/URLLoading.h"
#include "library/player/playerAbc/net/URLRequest.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "binding/net/URLRequestClasses.h"
#include "binding/net/tests/RequestHostFakes.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"

namespace velmora::test {

// "Class id" of what a body threw ("" when it returned).
inline std::string kind(const std::string& thrown) { return thrown.substr(0, thrown.find(':')); }

class URLRequestFixture : public RequestNativesTest {
 protected:
  // Runs the body inside the core as code of a remote context, so the
  // objects it makes live on its stack; each step inside reports what it
  // threw through `error`.
  void inCode(base::test::BodyRef body) {
    inCore([&] {
      auto* code = new (core->gc()) PlayerCodeContext(firstSite.movie(), security().remote(1), domainEnv);
      CodeContextScope current(core, code);
      body();
    });
  }
  void step(base::test::BodyRef body) { EXPECT_EQ(error(body), ""); }
  URLRequestObject* request(bool privileged = false) {
    if (privileged) operations.granted.insert("httpAll");
    else operations.granted.clear();
    ClassClosure* cls = classOf(abc::player::cls::URLRequest);
    return static_cast<URLRequestObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
  }
  Atom header(const char* name, const char* value) {
    ScriptObject* made = top->constructWithSignature(classOf(abc::player::cls::URLRequestHeader));
    top->setPublicProperty(made->asAtom(), "name", name ? str(name)->asAtom() : kNullStringAtom);
    top->setPublicProperty(made->asAtom(), "value", value ? str(value)->asAtom() : kNullStringAtom);
    return made->asAtom();
  }
  ArrayObject* array(std::initializer_list<Atom> items) {
    ArrayObject* list = top->arrayClass()->newArray();
    uint32_t i = 0;
    for (Atom item : items) list->setUintProperty(i++, item);
    return list;
  }
};

}  // namespace velmora::test
