#pragma once
// Named values of the Game's pointer, focus and play-state fields, in the
// fields' own types, for the input code.
#include "game/game.hpp"

namespace q {

using PointerStateValue = decltype(Game::pointer_state);
// A touch that pressed a Button has slid off all Buttons of its Menu.
inline constexpr PointerStateValue kPointerOffButtons{0};
// A Button is pressed.
inline constexpr PointerStateValue kPointerOnButton{1};
inline constexpr PointerStateValue kPointerIdle{2};

using FocusKindValue = decltype(FocusItem::kind);
inline constexpr FocusKindValue kFocusNone{-1};
// A Button of a Menu.
inline constexpr FocusKindValue kFocusButton{0};
// A scene item that activating acts on.
inline constexpr FocusKindValue kFocusSceneItem{1};
// A scene item that left and right adjust.
inline constexpr FocusKindValue kFocusAdjustable{2};

using PlayStateValue = decltype(PlayState::kind);
inline constexpr PlayStateValue kPlayStart{2};
inline constexpr PlayStateValue kPlayReady{3};
inline constexpr PlayStateValue kPlayFlight{4};
inline constexpr PlayStateValue kPlayPause{5};

}  // namespace q
