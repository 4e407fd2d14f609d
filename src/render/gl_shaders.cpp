/*
 * Holds the GLSL text for drawing tinted, textured quads. The vertex shader passes texture
 * coordinates and colour through to whichever fragment shader it is linked with, so the names v_uv
 * and v_color must agree.
 */
#include "render/gl_shaders.hpp"

namespace q {

const std::string_view kSpriteVertexShader =
    "#version 330 core\n"
    "layout(location = 0) in vec2 pos;\n"
    "layout(location = 1) in vec2 uv;\n"
    "layout(location = 2) in vec4 color;\n"
    "uniform mat4 mvp;\n"
    "out vec2 v_uv;\n"
    "out vec4 v_color;\n"
    "void main() {\n"
    "  v_uv = uv;\n"
    "  v_color = color;\n"
    "  gl_Position = mvp * vec4(pos, 0.0, 1.0);\n"
    "}\n";

// Multiplies all four channels, so for premultiplied blending a fading tint must scale its red,
// green and blue along with alpha.
const std::string_view kSpritePlainFragmentShader =
    "#version 330 core\n"
    "uniform sampler2D tex;\n"
    "in vec2 v_uv;\n"
    "in vec4 v_color;\n"
    "out vec4 frag_color;\n"
    "void main() {\n"
    "  frag_color = texture(tex, v_uv) * v_color;\n"
    "}\n";

// Used for stencil shapes: only texels that really show mark the stencil.
const std::string_view kSpriteAlphaTestFragmentShader =
    "#version 330 core\n"
    "uniform sampler2D tex;\n"
    "in vec2 v_uv;\n"
    "in vec4 v_color;\n"
    "out vec4 frag_color;\n"
    "void main() {\n"
    "  vec4 c = texture(tex, v_uv) * v_color;\n"
    "  if (c.a <= 0.05) discard;\n"
    "  frag_color = c;\n"
    "}\n";

}  // namespace q
