#pragma once
// The run's two effects drawn as triangles: the fireworks show and the
// speed lines.
#include "game/play/fireworks.hpp"
#include "game/play/speed_lines.hpp"
