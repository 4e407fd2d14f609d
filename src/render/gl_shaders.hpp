#pragma once
// The GL backend's shader sources (GLSL 330 core): one vertex shader and the
// fragment shader of each SpriteShader.
#include <string_view>

namespace q {

extern const std::string_view kSpriteVertexShader;
extern const std::string_view kSpritePlainFragmentShader;
extern const std::string_view kSpriteAlphaTestFragmentShader;

}  // namespace q
