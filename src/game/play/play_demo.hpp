#pragma once
// The character demonstrations shown behind a gallery page.
#include "game/play/demonstration.hpp"
