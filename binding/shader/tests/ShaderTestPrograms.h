// The programs the shader-job tests inject, assembled from text: each
// output pixel's coordinates into two float channels, and one constant into
// every channel of an 8-bit output.
#pragma once

#include <vector>

#include "binding/shader/ShaderJobManager.h"
#include "render/shaders/tests/ShaderAssembler.h"

namespace velmora::test {

inline CompiledShader* compiledOf(std::vector<shaders::ShaderInstruction> program, int32_t outputChannels) {
  program[0].r = outputChannels;
  return new CompiledShader(std::move(program), {});
}

// Pixel (x, y) gets (x + 0.5, y + 0.5).
inline CompiledShader* coordinateShader() {
  return compiledOf(shaders::test::assemble(R"(
    .regs 3
    coordx r0, in0
    coordy r1, in0
    write r0, rg
    advance
  )"),
                    2);
}

// 0.25 in every channel (one register a channel): 64 in each byte.
inline CompiledShader* constantShader() {
  return compiledOf(shaders::test::assemble(R"(
    .regs 4
    const r0, 0.25
    const r1, 0.25
    const r2, 0.25
    const r3, 0.25
    write r0, rgba
    advance
  )"),
                    4);
}

}  // namespace velmora::test
