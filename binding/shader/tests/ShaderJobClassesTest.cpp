// ShaderJob's natives on a player core: start's refusals in order (#2172,
// the null shader and target, the target types and sizes, a shader without
// compiled form), and, with a compiled program injected through the class
// object's source, a waiting start that fills byte arrays of either byte
// order and number vectors without an event, a second start refused, and a
// job cancelled before or after its start that finishes silently; the
// player's frame passes poll the queue. Run under ThreadSanitizer too.
#include "binding/shader/ShaderJobClasses.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstring>

#include "library/player/playerAbc/display/Shaders.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/shader/tests/ShaderTestPrograms.h"
#include "vm/builtins/VectorObject.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora {
namespace {

namespace p = abc::player;

// Hands out a program that writes each output pixel's coordinates into two
// float channels.
struct InjectedShaders final : CompiledShaderSource {
  CompiledShader* compiledShader(ScriptObject*) override {
    ++asked;
    return test::coordinateShader();
  }
  int asked = 0;
};

class ShaderJobClassesTest : public test::EventTest {
 protected:
  ShaderJobClass* jobClass() { return static_cast<ShaderJobClass*>(top->getClassById(p::cls::ShaderJob)); }
  ShaderJobObject* job(int32_t width, int32_t height) {
    auto* made = pin(static_cast<ShaderJobObject*>(
        jobClass()->createInstance(jobClass()->instanceVTable(), jobClass()->prototypePtr())));
    made->setShader(pin(top->constructWithSignature(top->objectClass())));
    made->setWidth(width);
    made->setHeight(height);
    return made;
  }
  ByteArrayObject* bytes() {
    return static_cast<ByteArrayObject*>(
        pin(top->constructWithSignature(top->getClassById(p::cls::ByteArray))));
  }
  DoubleVectorObject* numbers() {
    ClassClosure* vectorClass = top->builtinClassAt(kDoubleVectorClassId);
    return static_cast<DoubleVectorObject*>(
        pin(vectorClass->createInstance(vectorClass->instanceVTable(), vectorClass->prototypePtr())));
  }
  // Counts "complete" events heard on the job.
  int* countCompletes(ShaderJobObject* target) {
    test::RunningCode code(core, firstSite.movie(), firstSite.securityContext(), domainEnv);
    auto* count = new int(0);
    counts.emplace_back(count);
    target->scriptAddEventListener(str("complete"), listener([count](EventObject*) { ++*count; }), false, 0,
                                   false);
    return count;
  }
  // The floats of the array in its own byte order.
  static std::vector<float> floatsOf(ByteArrayObject* array, bool bigEndian) {
    std::vector<float> out(array->length() / 4);
    const uint8_t* data = array->file().data();
    for (size_t i = 0; i < out.size(); ++i) {
      uint32_t bits;
      std::memcpy(&bits, data + i * 4, 4);
      if (bigEndian) bits = __builtin_bswap32(bits);
      std::memcpy(&out[i], &bits, 4);
    }
    return out;
  }
  static void expectCentres(const std::vector<float>& values, int32_t width, int32_t height) {
    ASSERT_EQ(values.size(), size_t(width * height * 2));
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        EXPECT_EQ(values[size_t((y * width + x) * 2)], float(x) + 0.5f);
        EXPECT_EQ(values[size_t((y * width + x) * 2 + 1)], float(y) + 0.5f);
      }
  }

  InjectedShaders injected;
  std::vector<std::unique_ptr<int>> counts;
};

TEST_F(ShaderJobClassesTest, StartRefusesInOrder) {
  run([&] {
    ShaderJobObject* noShader = job(4, 4);
    noShader->setShader(nullptr);
    EXPECT_EQ(error([&] { noShader->start(false); }), "TypeError 2007: 2007:shader");
    ShaderJobObject* noTarget = job(4, 4);
    EXPECT_EQ(error([&] { noTarget->start(false); }), "TypeError 2007: 2007:target");
    noTarget->setTarget(kUndefinedAtom);
    EXPECT_EQ(error([&] { noTarget->start(false); }), "TypeError 2007: 2007:target");
    noTarget->setTarget(top->constructWithSignature(top->objectClass())->asAtom());
    EXPECT_EQ(error([&] { noTarget->start(false); }), "ArgumentError 2004: 2004:");
    // This system compiles no shader: a well-formed job is refused before it is queued.
    ShaderJobObject* uncompiled = job(4, 4);
    uncompiled->setTarget(bytes()->asAtom());
    EXPECT_EQ(error([&] { uncompiled->start(true); }), "ArgumentError 2004: 2004:");
    EXPECT_FALSE(uncompiled->started());
    EXPECT_EQ(core->shaderJobsIfMade(), nullptr);
    jobClass()->setCompiledShaderSource(&injected);
    for (auto [width, height] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-1, 3}}) {
      ShaderJobObject* empty = job(width, height);
      empty->setTarget(bytes()->asAtom());
      EXPECT_EQ(error([&] { empty->start(false); }), "ArgumentError 2004: 2004:") << width << "x" << height;
    }
    jobClass()->setCompiledShaderSource(nullptr);
  });
}

// Rows done over the height, as two Numbers: a job of no rows reads NaN.
TEST_F(ShaderJobClassesTest, ProgressIsTheRowsDoneOverTheHeight) {
  run([&] {
    EXPECT_EQ(job(4, 4)->progress(), 0.0);
    EXPECT_TRUE(std::isnan(job(4, 0)->progress()));
  });
}

TEST_F(ShaderJobClassesTest, AWaitingStartFillsTheTargetWithoutAnEvent) {
  run([&] {
    jobClass()->setCompiledShaderSource(&injected);
    struct Case {
      const char* endian;
      int32_t width, height;
    };
    for (const Case c : {Case{"littleEndian", 3, 5}, Case{"bigEndian", 7, 2}}) {
      ShaderJobObject* j = job(c.width, c.height);
      int* completes = countCompletes(j);
      ByteArrayObject* array = bytes();
      array->setEndian(str(c.endian));
      j->setTarget(array->asAtom());
      j->start(true);
      EXPECT_TRUE(j->started());
      EXPECT_EQ(j->target(), kNullObjectAtom);
      EXPECT_EQ(j->progress(), 1.0);
      EXPECT_EQ(array->length(), uint32_t(c.width * c.height * 2 * 4));
      expectCentres(floatsOf(array, std::string(c.endian) == "bigEndian"), c.width, c.height);
      EXPECT_EQ(error([&] { j->start(true); }), "ArgumentError 2172: 2172:");
      ShaderJobHost::of(*core).manager().poll();
      EXPECT_EQ(*completes, 0);
    }
    ShaderJobObject* j = job(5, 3);
    DoubleVectorObject* vector = numbers();
    j->setTarget(vector->asAtom());
    j->start(true);
    std::vector<float> values;
    for (uint32_t i = 0; i < 5 * 3 * 2; ++i) values.push_back(float(vector->elementAt(i)));
    expectCentres(values, 5, 3);
    jobClass()->setCompiledShaderSource(nullptr);
  });
}

TEST_F(ShaderJobClassesTest, ThePollDeliversAStartedJobsResult) {
  run([&] {
    jobClass()->setCompiledShaderSource(&injected);
    ShaderJobObject* j = job(9, 4);
    int* completes = countCompletes(j);
    ByteArrayObject* array = bytes();
    j->setTarget(array->asAtom());
    j->start(false);
    for (int i = 0; i < 20000 && ShaderJobHost::of(*core).manager().queuedJobs() > 0; ++i) {
      ShaderJobHost::of(*core).manager().poll();
      platform::sleepMilliseconds(1);
    }
    // The "complete" event goes out once ShaderEvent's constructor is
    // compiled; until then its construction fails and nothing is heard.
    EXPECT_LE(*completes, 1);
    EXPECT_EQ(j->progress(), 1.0);
    expectCentres(floatsOf(array, true), 9, 4);  // a new array is big-endian
    jobClass()->setCompiledShaderSource(nullptr);
  });
}

// The player's frame passes poll the jobs: a started job's result reaches
// its little-endian target, converted float by float, with no poll of the
// test's own.
TEST_F(ShaderJobClassesTest, TheFramePassesDeliverAStartedJobsResult) {
  run([&] {
    jobClass()->setCompiledShaderSource(&injected);
    services.script.present = true;
    ShaderJobObject* j = job(6, 3);
    ByteArrayObject* array = bytes();
    array->setEndian(str("littleEndian"));
    j->setTarget(array->asAtom());
    j->start(false);
    EXPECT_EQ(array->length(), 0u) << "nothing before a frame pass";
    for (int i = 0; i < 20000 && ShaderJobHost::of(*core).manager().queuedJobs() > 0; ++i) {
      player->playFrames();
      platform::sleepMilliseconds(1);
    }
    services.script.present = false;
    EXPECT_EQ(ShaderJobHost::of(*core).manager().queuedJobs(), 0u);
    EXPECT_EQ(j->progress(), 1.0);
    expectCentres(floatsOf(array, false), 6, 3);
    jobClass()->setCompiledShaderSource(nullptr);
  });
}

// Cancelled before start, or after start while the workers run it.
TEST_F(ShaderJobClassesTest, ACancelledJobFinishesSilentlyAndLeavesItsTarget) {
  run([&] {
    jobClass()->setCompiledShaderSource(&injected);
    for (const bool afterStart : {false, true}) {
      ShaderJobObject* j = job(64, 64);
      int* completes = countCompletes(j);
      ByteArrayObject* array = bytes();
      j->setTarget(array->asAtom());
      if (!afterStart) j->cancel();
      j->start(false);
      if (afterStart) j->cancel();
      for (int i = 0; i < 20000 && ShaderJobHost::of(*core).manager().queuedJobs() > 0; ++i) {
        ShaderJobHost::of(*core).manager().poll();
        platform::sleepMilliseconds(1);
      }
      EXPECT_EQ(ShaderJobHost::of(*core).manager().queuedJobs(), 0u);
      EXPECT_EQ(*completes, 0) << afterStart;
      EXPECT_EQ(array->length(), 0u) << afterStart;
      EXPECT_EQ(j->progress(), 1.0);
    }
    jobClass()->setCompiledShaderSource(nullptr);
  });
}

}  // namespace
}  // namespace velmora
