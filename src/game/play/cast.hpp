#pragma once
// The cast met in flight: the queue of members, their placing ahead of the
// flyer, the per-step routine of one member (placing its node, its own timed
// sequence, the approach lines, passing, the tap result, the hit test and the
// choice of reaction), re-queueing and the restricted cast of a lesson.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "armature/armature.hpp"
#include "game/game.hpp"
#include "game/play/state.hpp"

namespace q::play {

// The character slots of the cast records.
inline constexpr std::uint8_t kSlotHeroine = 0;
inline constexpr std::uint8_t kSlotYouko = 1;
inline constexpr std::uint8_t kSlotTomoki = 2;
inline constexpr std::uint8_t kSlotSakuraba = 3;
inline constexpr std::uint8_t kSlotMisato = 4;
inline constexpr std::uint8_t kSlotKiri = 5;
inline constexpr std::uint8_t kSlotMiki = 6;
inline constexpr std::uint8_t kSlotTouko = 7;
inline constexpr std::uint8_t kSlotYoukoBlock = 8;

// The character ids.
inline constexpr std::uint32_t kIdTouko = 106;
inline constexpr std::uint32_t kIdKiri = 107;
inline constexpr std::uint32_t kIdMiki = 108;
inline constexpr std::uint32_t kIdYouko = 109;
inline constexpr std::uint32_t kIdMisato = 110;
inline constexpr std::uint32_t kIdSakuraba = 111;
inline constexpr std::uint32_t kIdTomoki = 112;

// A node's outer x beyond which a member counts as off screen.
inline constexpr float kOffScreenX = -1350.0f;

// A member's record with its start values: world x -1, the screen offset
// (width / 2 - 50) / 100, hit margin and height 0.5, state Pending.
CastMember new_cast_member(NodeHandle outer_node, NodeHandle armature_node, std::uint8_t slot, std::uint32_t id,
                           float logical_width);
// The member of the cast at the index; an index outside the cast is fatal.
CastMember& cast_member(Game& game, std::size_t index);

// Empties the queue and inserts the indices of the cast in order, each at a
// random place.
void refill_cast_queue(Game& game);
// One draw: the index goes before the place round(u x len).
void random_insert(Game& game, std::deque<std::size_t>& queue, std::size_t index);
// Places the member at the front of the queue 10 units past the last place
// once the flyer is within 20 units of it; at most one per step.
void spawn_cast_member(Game& game);
// One step of member i with the flyer at (flyer_x, flyer_y).
void cast_step(Game& game, std::size_t index, float flyer_x, float flyer_y);
// Puts a member that left the screen back into the queue, or shows it.
void requeue_passed_member(Game& game, std::size_t index);
// Restarts the flight at (x, y) with (vx, vy) and only the members of the
// ids queued (in the order of the ids). The members' and youko_block's
// queued actions are dropped without running their calls, also when this is
// reached from inside one of them.
void restrict_cast_queue(Game& game, float x, float y, float vx, float vy, std::span<const std::uint32_t> ids);

// Arms the event flags and plays the movement once from frame 0.
void play_member_movement(Game& game, std::size_t index, std::string_view movement, bool completion, bool frame_events);
// The voice (or, once, its alternative) 0.3 s later on the member's node.
void play_member_voice(Game& game, std::size_t index, std::string_view voice, std::string_view alternative);
// Moves the member's first listed bone along its keyframes by one step.
void step_member_keyframes(Game& game, std::size_t index);
// Draws the flyer on the member's first listed bone where it is.
void attach_flyer_to_member(Game& game, std::size_t index);
// Whether a special prompt is offered when the member is hit.
bool special_flag_of(Game& game, std::size_t index);
// The frames "blade1.png" to "blade4.png" that the sprite-frame cache holds.
FrameList blade_frames(Game& game);

// A sound played at volume 1.0, not looping; its voice id (0: none).
std::uint32_t play_cast_sound(Game& game, std::string_view path);
// A Call that plays the sound, unless the cast was restricted since it was
// made.
Action play_captured_sound(Game& game, std::string path);
// A Call of the function, unless the cast was restricted since it was made.
Action cast_call(Game& game, std::function<void(Game&)> function);

// The armature of an ArmatureNode; null for any other node.
Armature* armature_of(Game& game, NodeHandle node);
// The first bone of the armature with the name; null when none.
BoneState* bone_named(Armature& armature, std::string_view name);
// The bone at the index of the armature; null when outside.
BoneState* bone_at_index(Armature& armature, std::uint64_t index);
// Plays the movement once and jumps to the frame.
void play_once_from(Game& game, NodeHandle armature_node, std::string_view movement, std::int32_t frame);
// Holds or releases the armature and every one of its bones.
void set_armature_paused(Game& game, NodeHandle armature_node, bool paused);
// The node's colour set and passed down to its children.
void set_color_passed_down(Game& game, NodeHandle node, Color3 color);
// A level approach: the flight goes on at a fixed height with vy 0.
void level_approach(PlayScene& run, float vx);

}  // namespace q::play
