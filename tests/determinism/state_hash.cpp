/*
 * Reduces the state of a Game to four 64-bit hashes (nodes, actions, the rest of the game, audio),
 * so that a difference between two runs also tells which part it is in. Mix walks the state
 * through overloads by type and feeds each value in a fixed order to a StateHasher. Pointers count
 * as set or not, or by what they point to, never by address, which would differ from run to run.
 * HeadlessRun drives a game on a clock of its own through a fixed course of scenes, and
 * run_headless hashes it after each tick.
 */
#include "determinism/state_hash.hpp"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <type_traits>

#include "armature/armature.hpp"
#include "assets/asset_store.hpp"
#include "determinism/action_showcase.hpp"
#include "game/create_game.hpp"
#include "game/gallery/state.hpp"
#include "game/options/state.hpp"
#include "game/play/state.hpp"
#include "game/scene_switch.hpp"
#include "game/title/state.hpp"
#include "kit/game_package.hpp"
#include "kit/headless_game.hpp"

namespace q::determinism {

// Folds one word into the state. The result depends on the order of the words, so both sides of a
// comparison must feed their fields in the same order.
void StateHasher::word(std::uint64_t v) {
  // Each of the three operations is a bijection of the state, so two states
  // that differ stay different whatever the word.
  h_ = (h_ ^ v) * 1099511628211ull;
  // The multiplication carries differences only towards the higher bits; this brings the upper
  // half back down into the lower. It can be undone because the upper half itself stays as it was.
  h_ ^= h_ >> 32;
}

// Folds the length, then the full words, then the remaining bytes. Eleven bytes give the word 11,
// one word of bytes 0 to 7, and one with bytes 8 to 10 at shifts 0, 8 and 16.
void StateHasher::bytes(std::span<const std::uint8_t> data) {
  // Without the length, three bytes and the same three followed by a zero byte would give the same
  // last word.
  word(data.size());
  std::size_t i = 0;
  for (; i + 8 <= data.size(); i += 8) {
    // The eight bytes as a little-endian word, whatever the machine.
    std::uint64_t v = 0;
    // Copied rather than read through a cast pointer, since the data need not be aligned for a
    // 64-bit read.
    std::memcpy(&v, data.data() + i, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    word(v);
  }
  // Zero when the size is a multiple of eight; it is folded all the same, so the number of words
  // depends on the size alone.
  std::uint64_t rest = 0;
  for (std::size_t k = 0; i + k < data.size(); ++k) rest |= std::uint64_t{data[i + k]} << (8 * k);
  word(rest);
}

// Takes the exact bit pattern, with no tolerance: a difference in the last bit of a float changes
// the hash, and 0.0 and -0.0 count as different.
void StateHasher::bits(float v) {
  std::uint32_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  word(b);
}

void StateHasher::bits(double v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  word(b);
}

// The length goes in with the characters, so "ab" followed by "c" does not hash like "a" followed
// by "bc".
void StateHasher::text(const std::string& s) {
  bytes({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

namespace {

// Overloads for the field types of the game state; integers, enumerations
// and flags by value, whatever their width.
struct Mix {
  // A reference, so the const operators can still feed it. The hasher must outlive the Mix.
  StateHasher& h;
  // The gallery page over a run, hashed with the run's fields.
  const GalleryPageScene* page_over_run = nullptr;

  // A signed value is sign-extended, so -1 gives the same word from any signed width: changing a
  // field from 32 to 64 bits leaves its hash alone. The constraint keeps floating-point values
  // out, which a cast to an integer would cut to their whole part.
  template <typename T>
  requires std::is_integral_v<T> || std::is_enum_v<T>
  void operator()(T v) const { h.word(static_cast<std::uint64_t>(v)); }
  void operator()(float v) const { h.bits(v); }
  void operator()(double v) const { h.bits(v); }
  void operator()(const std::string& s) const { h.text(s); }
  // Pixels and other byte buffers, eight bytes a word.
  void operator()(const std::vector<std::uint8_t>& data) const { h.bytes(data); }
  void operator()(const Vec2& v) const {
    h.bits(v.x);
    h.bits(v.y);
  }
  void operator()(const Size2& s) const {
    h.bits(s.width);
    h.bits(s.height);
  }
  void operator()(const Rect& r) const {
    h.bits(r.x);
    h.bits(r.y);
    h.bits(r.width);
    h.bits(r.height);
  }
  void operator()(const Color3& c) const {
    h.word(c.r);
    h.word(c.g);
    h.word(c.b);
  }
  void operator()(const Color4& c) const {
    h.word(c.r);
    h.word(c.g);
    h.word(c.b);
    h.word(c.a);
  }
  void operator()(const ColorF& c) const {
    h.bits(c.r);
    h.bits(c.g);
    h.bits(c.b);
    h.bits(c.a);
  }
  // The generation is needed beside the index: a slot that was freed and used again has the same
  // index but holds another node.
  void operator()(const NodeHandle& n) const {
    h.word(n.index);
    h.word(n.generation);
  }
  // The flag goes in first, so an empty optional (0) differs from one that holds zero (1, then 0).
  template <typename T>
  void operator()(const std::optional<T>& o) const {
    h.word(o.has_value());
    if (o) (*this)(*o);
  }
  // The count keeps neighbouring lists apart: {1, 2} followed by {3} would otherwise feed the same
  // items as {1} followed by {2, 3}. For a vector of bytes the plain overload above is chosen over
  // this template.
  template <typename T>
  void operator()(const std::vector<T>& list) const {
    h.word(list.size());
    for (const T& item : list) (*this)(item);
  }
  // No count here: the length is part of the type and cannot differ between two runs.
  template <typename T, std::size_t N>
  void operator()(const std::array<T, N>& list) const {
    for (const T& item : list) (*this)(item);
  }
  // Follows the pointer and hashes the object it owns, so nested owners are walked to their end;
  // null leaves just the 0.
  template <typename T, typename D>
  void operator()(const std::unique_ptr<T, D>& p) const {
    h.word(p != nullptr);
    if (p) (*this)(*p);
  }
  // A shared picture or name: what it names, never where it lies.
  void operator()(const std::shared_ptr<const SpriteFrame>& f) const {
    h.word(f != nullptr);
    if (!f) return;
    h.text(f->texture);
    (*this)(f->rect);
    (*this)(f->offset);
    (*this)(f->source_size);
    h.word(f->rotated);
  }
  void operator()(const SharedName& name) const {
    h.word(name != nullptr);
    if (name) h.text(*name);
  }

  // ---- Actions ----

  void operator()(const ActionExtra& e) const {
    (*this)(e.restore_frame);
    (*this)(e.loops);
    // The flag tells a missing list from an empty one, which folds 1 and then a count of 0.
    h.word(e.frame_list != nullptr);
    if (e.frame_list) (*this)(*e.frame_list);
    h.word(e.frame_times != nullptr);
    if (e.frame_times) (*this)(*e.frame_times);
    (*this)(e.loops_done);
    (*this)(e.next_frame_index);
    (*this)(e.saved_frame);
    (*this)(e.target_percentage);
    (*this)(e.from_percentage);
    (*this)(e.start_angle);
    (*this)(e.sweep);
    // A callable has no value to compare, so only its presence counts; two actions that differ
    // just in what they call hash alike.
    h.word(e.callback != nullptr);
  }
  // Walks an action together with the actions inside it, so the hash covers how far each nested
  // step has come. The nesting must be a tree, as a cycle would never end.
  void operator()(const Action& a) const {
    (*this)(a.kind);
    (*this)(a.first_step);
    (*this)(a.target_opacity);
    (*this)(a.from_opacity);
    (*this)(a.duration);
    (*this)(a.elapsed);
    (*this)(a.start);
    (*this)(a.delta);
    (*this)(a.previous);
    (*this)(a.split);
    (*this)(a.current_child);
    (*this)(a.target);
    // Both places fold a flag even when empty, so a child in the first place (1, child, 0) differs
    // from the same child in the second (0, 1, child).
    for (std::size_t i = 0; i < 2; ++i) {
      const Action* c = a.children_pair[i];
      h.word(c != nullptr);
      if (c) (*this)(*c);
    }
    (*this)(a.goal);
    (*this)(a.child);
    (*this)(a.extra);
    (*this)(a.ease_kind);
    (*this)(a.rate);
    (*this)(a.difference);
    (*this)(a.angle);
    (*this)(a.jump_height);
    (*this)(a.jumps);
    (*this)(a.blink_count);
    (*this)(a.target_color);
    (*this)(a.from_color);
    (*this)(a.saved_visibility);
  }
  void operator()(const ActionEntry& e) const {
    (*this)(e.tag);
    (*this)(e.action);
  }

  // ---- Node contents ----

  void operator()(const TextureSource& source) const {
    // The index of the alternative keeps the kinds of source apart, also when neither branch below
    // adds anything.
    h.word(source.index());
    if (const SharedName* name = texture_source_name(source)) (*this)(*name);
    // Two tests: the source must be the image kind, and the image pointer it holds must be set.
    if (const auto* image = texture_source_image(source); image && *image) {
      // The pixels alone do not give the shape: 2 by 8 and 4 by 4 pixels take the same number of
      // bytes.
      h.word((*image)->width);
      h.word((*image)->height);
      (*this)((*image)->pixels);
    }
  }
  void operator()(const SpriteContent& s) const {
    (*this)(s.texture_source);
    (*this)(s.sprite_frame);
    (*this)(s.rect);
    (*this)(s.offset_position);
    (*this)(s.unflipped_offset);
    (*this)(s.rotated);
    (*this)(s.flip_x);
    (*this)(s.flip_y);
  }
  // Nothing to fold, but std::visit needs an overload for each alternative; the content's index,
  // folded before the visit, already tells this one.
  void operator()(const EmptyContent&) const {}
  void operator()(const ColorLayerContent& c) const { (*this)(c.corner_colors); }
  void operator()(const BitmapLabelContent& c) const {
    (*this)(c.text);
    // Only whether a font is there counts, so a change from one font to another does not show
    // here.
    h.word(c.font != nullptr);
    (*this)(c.alignment);
  }
  void operator()(const CharMapLabelContent& c) const {
    (*this)(c.text);
    (*this)(c.image_name);
    (*this)(c.cell_width);
    (*this)(c.cell_height);
    (*this)(c.first_char);
  }
  void operator()(const ProgressSpriteContent& c) const {
    (*this)(c.sprite);
    (*this)(c.midpoint);
    (*this)(c.change_rate);
    (*this)(c.percentage);
  }
  void operator()(const NineSliceSpriteContent& c) const {
    (*this)(c.sprite);
    (*this)(c.full_size);
    (*this)(c.inner_rect);
  }
  void operator()(const Triangle& t) const {
    (*this)(t.points);
    (*this)(t.color);
  }
  void operator()(const TriangleListContent& c) const { (*this)(c.triangles); }
  void operator()(const MenuContent& c) const { (*this)(c.enabled); }
  void operator()(const ButtonContent& c) const {
    (*this)(c.enabled);
    (*this)(c.pressed);
  }
  void operator()(const ClippingNodeContent& c) const {
    (*this)(c.clipping_disabled);
    (*this)(c.stencil);
  }
  void operator()(const FrameTransform& t) const {
    // The order in this list is the order of folding, so moving a name changes the hashes.
    for (const float v :
         {t.x, t.y, t.skew_x, t.skew_y, t.scale_x, t.scale_y, t.colour_a, t.colour_r, t.colour_g, t.colour_b}) {
      h.bits(v);
    }
    h.word(t.has_colour);
  }
  void operator()(const FrameData& f) const {
    (*this)(f.event);
    (*this)(f.transform);
    // A braced list in a loop must have one type for all its members, so giving one of these
    // fields another type stops the build here.
    for (const std::int32_t v : {f.display_index, f.z, f.frame_index, f.tween_easing}) (*this)(v);
    h.word(f.tween);
  }
  void operator()(const ArmatureEvent& e) const {
    (*this)(e.kind);
    (*this)(e.movement);
    (*this)(e.name);
  }
  // Takes the two frames being blended and the resulting pose as well as the clocks, so a
  // difference in the blending shows even while the clocks still agree.
  void operator()(const BoneState& b) const {
    (*this)(b.movement);
    (*this)(b.from);
    (*this)(b.between);
    (*this)(b.pose);
    for (const float v : {b.speed, b.percent, b.current_frame, b.offset_x, b.offset_y, b.rotation}) h.bits(v);
    for (const std::int32_t v : {b.duration, b.tween_easing, b.tween_duration, b.next_frame, b.frame_tween_easing,
                                 b.interval_start, b.interval_length, b.display_index, b.z}) {
      (*this)(v);
    }
    (*this)(b.loop_mode);
    for (const bool v : {b.complete, b.paused, b.playing, b.past_last}) h.word(v);
    (*this)(b.from_index);
    (*this)(b.to_index);
    (*this)(b.tint);
  }
  // The armature's clocks, bones and queued events (its data never changes).
  void operator()(const ArmatureNodeContent& c) const {
    h.word(c.armature != nullptr);
    // Without an armature the 0 above is all that is folded.
    if (!c.armature) return;
    const Armature& a = *c.armature;
    (*this)(a.bones);
    (*this)(a.event_queue);
    (*this)(a.movement);
    for (const float v : {a.speed, a.percent, a.current_frame, a.speed_scale}) h.bits(v);
    for (const std::int32_t v : {a.duration, a.tween_easing, a.tween_duration, a.next_frame}) (*this)(v);
    (*this)(a.loop_mode);
    for (const bool v : {a.complete, a.paused, a.playing, a.events_muted}) h.word(v);
  }

  // The node's own fields; its Actions go to the other hash.
  void node_fields(const Node& n) const {
    (*this)(n.children);
    // The index goes first because different contents can fold the same values, or none at all.
    h.word(n.node_content.index());
    // Mix itself is the visitor, so a new kind of node content does not build until it has an
    // overload here.
    std::visit(*this, n.node_content);
    (*this)(n.position);
    (*this)(n.anchor);
    (*this)(n.content_size);
    (*this)(n.anchor_offset);
    (*this)(n.scale);
    (*this)(n.rotation);
    (*this)(n.skew);
    (*this)(n.parent);
    (*this)(n.tag);
    (*this)(n.z_order);
    (*this)(n.serial);
    (*this)(n.ignore_anchor);
    (*this)(n.visible);
    (*this)(n.cascade_color);
    (*this)(n.cascade_opacity);
    (*this)(n.actions_paused);
    (*this)(n.color);
    (*this)(n.opacity);
    (*this)(n.displayed_color);
    (*this)(n.displayed_opacity);
  }

  // ---- The rest of the Game ----

  void operator()(const SceneTarget& t) const {
    (*this)(t.scene);
    (*this)(t.flag);
    (*this)(t.variant);
  }
  void operator()(const SceneRequest& r) const {
    (*this)(r.target);
    (*this)(r.kind);
    (*this)(r.duration);
    (*this)(r.centre_x);
    (*this)(r.centre_y);
    (*this)(r.close_x);
    (*this)(r.close_y);
  }
  // The elapsed time makes two runs in the same transition differ when one is a tick ahead.
  void operator()(const Transition& t) const {
    (*this)(t.kind);
    (*this)(t.duration);
    (*this)(t.centre_x);
    (*this)(t.centre_y);
    (*this)(t.close_x);
    (*this)(t.close_y);
    (*this)(t.elapsed);
  }
  void operator()(const LoaderState& l) const {
    (*this)(l.armature_index);
    (*this)(l.sound_index);
    (*this)(l.progress);
    (*this)(l.active);
    (*this)(l.armatures_only);
  }
  void operator()(const FocusItem& f) const {
    (*this)(f.kind);
    (*this)(f.node);
  }
  void operator()(const PadSlot& p) const {
    (*this)(p.failed);
    (*this)(p.countdown);
  }
  // For variants that may hold nothing; their index, where it is folded, tells that state from the
  // others.
  void operator()(const std::monostate&) const {}
  void operator()(const LoadingGlyph& r) const {
    (*this)(r.node);
    (*this)(r.home_position);
    (*this)(r.end_offset);
    (*this)(r.bounce_offset);
    (*this)(r.hop_length);
    (*this)(r.bounce_counter);
    (*this)(r.spin_turns);
    (*this)(r.swoop);
    (*this)(r.delay);
    (*this)(r.flight_total);
    (*this)(r.time_left);
  }
  void operator()(const FlyInGlyph& r) const {
    (*this)(r.node);
    (*this)(r.home_position);
    (*this)(r.home_scale);
    (*this)(r.spin);
    (*this)(r.start_point);
    (*this)(r.delay);
    (*this)(r.duration);
    (*this)(r.time_left);
    (*this)(r.arc);
  }
  void operator()(const TitleScene& s) const {
    (*this)(s.glyph_records);
    (*this)(s.fly_in_records);
    (*this)(s.layer);
    (*this)(s.loading_complete);
    (*this)(s.from_menu);
    (*this)(s.intro_done);
    (*this)(s.sound_on);
    (*this)(s.state);
    (*this)(s.loading_steps);
  }
  void operator()(const play::PlayState& s) const {
    (*this)(s.kind);
    (*this)(s.distance);
    (*this)(s.angle);
    (*this)(s.power);
  }
  void operator()(const SeasonBackground& b) const {
    (*this)(b.tiles);
    // Made into a string so that the characters of the name are hashed, not whatever refers to
    // them.
    h.text(std::string(b.skin_name));
    (*this)(b.root);
  }
  void operator()(const GalleryPageScene& s) const {
    (*this)(s.background);
    (*this)(s.page_layer);
    (*this)(s.tap_deadline);
    (*this)(s.press_point);
    (*this)(s.press_time);
    (*this)(s.tap_count);
    (*this)(s.dragged);
    (*this)(s.banner);
    (*this)(s.content_id);
    (*this)(s.content_type);
    (*this)(s.background_phase);
    (*this)(s.clock);
    (*this)(s.back_enabled);
  }
  // The same scheme as for a vector: the count, then the items from front to back.
  template <typename T>
  void operator()(const std::deque<T>& list) const {
    (*this)(list.size());
    for (const T& v : list) (*this)(v);
  }
  // A std::map is walked in the order of its keys, so the order in which entries were inserted
  // does not reach the hash.
  template <typename K, typename V>
  void operator()(const std::map<K, V>& map) const {
    (*this)(map.size());
    for (const auto& [k, v] : map) {
      (*this)(k);
      (*this)(v);
    }
  }
  void operator()(const play::CastKeyframe& k) const {
    (*this)(k.velocity);
    (*this)(k.spin);
    (*this)(k.jump);
  }
  void operator()(const play::CastMember& c) const {
    (*this)(c.blocked_member);
    (*this)(c.bones);
    (*this)(c.outer_node);
    (*this)(c.armature_node);
    (*this)(c.kick);
    (*this)(c.keyframes);
    (*this)(c.id);
    (*this)(c.x);
    (*this)(c.screen_offset);
    (*this)(c.hit_margin);
    (*this)(c.hit_height);
    (*this)(c.hit_x0);
    (*this)(c.hit_x1);
    (*this)(c.hit_y1);
    (*this)(c.next_id);
    (*this)(c.state);
    (*this)(c.step);
    (*this)(c.key_velocity);
    (*this)(c.key_spin);
    (*this)(c.key_jump);
    for (const float v : c.spin_speeds) (*this)(v);
    (*this)(c.start_angle);
    (*this)(c.placed);
    (*this)(c.passed);
    (*this)(c.armed);
    (*this)(c.active);
    (*this)(c.awaiting_tap);
    (*this)(c.alt_voice);
    (*this)(c.special_running);
    (*this)(c.completion_armed);
    (*this)(c.frame_events_armed);
    (*this)(c.slot);
  }
  void operator()(const play::NodePair& p) const {
    (*this)(p.first);
    (*this)(p.second);
  }
  void operator()(const play::WayToSchoolLayers& l) const {
    (*this)(l.rail);
    (*this)(l.woods0);
    (*this)(l.woods1);
    (*this)(l.woods2);
    (*this)(l.mountain);
    (*this)(l.shrine);
    (*this)(l.clouds_a);
    (*this)(l.clouds_b);
  }
  void operator()(const play::LastSummerLayers& l) const {
    (*this)(l.shorefront);
    (*this)(l.shoreback);
    (*this)(l.palms);
    (*this)(l.sealine);
    (*this)(l.beach_object);
    (*this)(l.island_1);
    (*this)(l.island_2);
    (*this)(l.clouds_a);
    (*this)(l.clouds_b);
  }
  void operator()(const play::FireworkShowLayers& l) const {
    (*this)(l.n_woods0);
    (*this)(l.n_woods1);
    (*this)(l.n_rail);
    (*this)(l.lights);
    (*this)(l.n_mountain);
    (*this)(l.nightscape);
  }
  // The sets of layers share types of field, so the index says which set the following values
  // belong to.
  void operator()(const play::BackgroundLayers& b) const {
    (*this)(b.index());
    std::visit(*this, b);
  }
  void operator()(const play::FireworkParticle& p) const {
    (*this)(p.x);
    (*this)(p.y);
    (*this)(p.vx);
    (*this)(p.vy);
  }
  // The particles and the trail are folded in full, so two shows that differ in a single
  // particle's position already hash apart.
  void operator()(const play::Firework& f) const {
    (*this)(f.particles);
    (*this)(f.trail);
    (*this)(f.palette);
    (*this)(f.trail_length);
    (*this)(f.strength);
    (*this)(f.rocket_position);
    (*this)(f.rocket_velocity);
    (*this)(f.ring_size);
    (*this)(f.life);
    (*this)(f.total_life);
    (*this)(f.burst_height);
    (*this)(f.burst);
  }
  void operator()(const play::FireworksShow& f) const {
    (*this)(f.fireworks);
    (*this)(f.firework_layer);
    (*this)(f.firework_triangles);
    (*this)(f.firework_life);
    (*this)(f.max_fireworks);
  }
  // Takes the text shown so far and the typing position besides the lines, so a box that types a
  // letter earlier in one run is noticed at once.
  void operator()(const play::MessageBox& m) const {
    (*this)(m.lines);
    (*this)(m.shown_text);
    (*this)(m.container);
    (*this)(m.panel);
    (*this)(m.label);
    (*this)(m.face);
    (*this)(m.dagger);
    (*this)(m.size);
    (*this)(m.line_index);
    (*this)(m.byte_index);
    (*this)(m.align_h);
    (*this)(m.align_v);
    (*this)(m.font_size);
    (*this)(m.face_shown);
    (*this)(m.typing);
    (*this)(m.finished);
  }
  void operator()(const play::Tutorial& t) const {
    (*this)(t.message_box);
    (*this)(t.press_point);
    (*this)(t.menu);
    (*this)(t.skip_button);
    (*this)(t.sub_step);
    (*this)(t.cycle_index);
    (*this)(t.crash_count);
    (*this)(t.step_timer);
    (*this)(t.time_limit);
    (*this)(t.intro_delay);
    (*this)(t.from_options);
    (*this)(t.hold);
    (*this)(t.hold_requested);
    (*this)(t.intro_pending);
    (*this)(t.tap_cancelled);
    (*this)(t.step);
    (*this)(t.return_step);
  }
  void operator()(const play::Demonstration& d) const {
    (*this)(d.name);
    (*this)(d.menu);
    (*this)(d.timer);
    (*this)(d.duration);
    (*this)(d.frozen);
    (*this)(d.freeze_requested);
    (*this)(d.aerial_pending);
    (*this)(d.ready_pending);
    (*this)(d.short_end);
  }
  // Nothing picks up fields by itself: one that is added to PlayScene stays outside the hash until
  // it is listed here. Hashing the object's raw memory instead would take in padding and
  // addresses, which can differ between equal states.
  void operator()(const play::PlayScene& s) const {
    (*this)(s.last_spawned);
    (*this)(s.cast_queue);
    (*this)(s.gauge_label_shown);
    (*this)(s.gauge_label_value);
    (*this)(s.saved_velocity);
    (*this)(s.velocity);
    (*this)(s.distance);
    (*this)(s.height);
    (*this)(s.spin);
    (*this)(s.launch_power);
    (*this)(s.launch_angle);
    (*this)(s.slow_steps);
    (*this)(s.slow_step);
    (*this)(s.next_spawn_distance);
    (*this)(s.hud_counter);
    (*this)(s.firework_counter);
    (*this)(s.tap_result);
    (*this)(s.crash_gauge_state);
    (*this)(s.crash_gauge);
    (*this)(s.falling_crashes_left);
    (*this)(s.base_step);
    (*this)(s.tap_window);
    (*this)(s.special_mode);
    (*this)(s.mode_gauge);
    (*this)(s.crash_stat_bits);
    (*this)(s.special_bits);
    (*this)(s.block_count);
    (*this)(s.tomoki_sakuraba_hits);
    (*this)(s.pending_mode);
    (*this)(s.kick_count);
    (*this)(s.cruise);
    (*this)(s.aerial_crash_idle);
    (*this)(s.flat_flight);
    (*this)(s.youko_gate);
    (*this)(s.special_flags);
    (*this)(s.combo_pending);
    (*this)(s.cff_ready);
    (*this)(s.record_mark_shown);
    (*this)(s.aerial_crash_available);
    (*this)(s.aerial_crash_ready);
    (*this)(s.speedometer_hidden);
    (*this)(s.no_records);
    (*this)(s.auto_tap);
    (*this)(s.cff_spent);
    (*this)(s.cast_epoch);
    (*this)(s.heroine);
    (*this)(s.youko_block);
    (*this)(s.cast);
    (*this)(s.fireworks_show);
    (*this)(s.demonstration_name);
    (*this)(s.demonstration);
    (*this)(s.tutorial);
    (*this)(s.background_layers);
    (*this)(s.play_state);
    (*this)(s.saved_play_state);
    (*this)(s.flyer_node);
    (*this)(s.flyer_body_node);
    (*this)(s.wind_lines_node);
    (*this)(s.mode_gauge_label);
    (*this)(s.wobble_counter);
    (*this)(s.squash_counter);
    (*this)(s.cruise_voice);
    (*this)(s.flyer_hidden);
    (*this)(s.play_root);
    (*this)(s.world_layer);
    (*this)(s.near_background);
    (*this)(s.far_background);
    (*this)(s.effect_layer);
    (*this)(s.launch_meter);
    (*this)(s.record_label);
    (*this)(s.best_record_label);
    (*this)(s.speed_group);
    (*this)(s.speed_label);
    (*this)(s.speed_arrow);
    (*this)(s.height_marker);
    (*this)(s.height_marker_icon);
    (*this)(s.height_label);
    (*this)(s.special_prompt);
    (*this)(s.specials_panel);
    (*this)(s.approach_indicator);
    (*this)(s.approach_lines);
    (*this)(s.pause_button_menu);
    (*this)(s.pause_panel);
    (*this)(s.pause_menu);
    (*this)(s.aerial_icon);
    (*this)(s.crash_gauge_group);
    (*this)(s.crash_gauge_label);
    (*this)(s.speedometer_mode);
    (*this)(s.approach_counter);
    // The page is kept beside the scene's record and not in the PlayScene, so it comes in through
    // the Mix. The flag is folded without a page too, so opening one changes the hash.
    h.word(page_over_run != nullptr);
    if (page_over_run) (*this)(*page_over_run);
    (*this)(s.firework_flash);
    (*this)(s.award_flags);
    (*this)(s.chosen_angle);
    (*this)(s.chosen_power);
    (*this)(s.prompt_voice);
    (*this)(s.beach_object_base);
    (*this)(s.best_record);
    (*this)(s.play_timer);
    (*this)(s.speed_lines_timer);
    (*this)(s.release_gate);
    (*this)(s.special_shine);
    (*this)(s.scene_built);
    (*this)(s.hud_color);
    (*this)(s.placeholder_node);
  }
  void operator()(const VolumeSlider& v) const {
    (*this)(v.root_node);
    (*this)(v.bar_node);
    (*this)(v.thumb_node);
    (*this)(v.box_size);
    (*this)(v.bar_pixels);
    (*this)(v.track_width);
    (*this)(v.thumb_width);
    (*this)(v.value);
    (*this)(v.slider_id);
    (*this)(v.enabled);
    (*this)(v.grabbed);
  }
  void operator()(const SliderPress& p) const { (*this)(p.slider); }
  void operator()(const SkinPress& p) const { (*this)(p.picture); }
  void operator()(const ListDragPress& p) const {
    (*this)(p.last);
    (*this)(p.dragging);
  }
  // The index is needed because a press on a slider and one on a skin each fold a single field,
  // which could hold the same value.
  void operator()(const OptionPress& p) const {
    h.word(p.index());
    std::visit(*this, p);
  }
  void operator()(const OptionScene& s) const {
    (*this)(s.sliders);
    (*this)(s.skin_pictures);
    (*this)(s.skin_buttons);
    (*this)(s.section_labels);
    (*this)(s.background);
    (*this)(s.press);
    (*this)(s.layer);
    (*this)(s.menu);
    (*this)(s.speedometer_button);
    (*this)(s.skin_clip);
    (*this)(s.view_size);
    (*this)(s.skin_list);
    (*this)(s.credits_panel);
    (*this)(s.coast_speed);
    (*this)(s.background_phase);
    (*this)(s.current_skin);
    (*this)(s.coasting);
    (*this)(s.loading);
    (*this)(s.back_enabled);
  }
  void operator()(const GalleryCell& c) const {
    (*this)(c.earned);
    (*this)(c.icon);
  }
  void operator()(const GalleryScene& s) const {
    (*this)(s.cells);
    (*this)(s.season_background);
    (*this)(s.layer);
    (*this)(s.menu);
    (*this)(s.thumbnail);
    (*this)(s.grid);
    (*this)(s.highlight);
    (*this)(s.selected);
    (*this)(s.phase);
    (*this)(s.view_enabled);
    (*this)(s.drag_enabled);
    (*this)(s.back_enabled);
    (*this)(s.press_state);
  }

  // ---- Audio ----

  void operator()(const Voice& v) const {
    // A sound is known by its path, its length in frames and its sample rate; its samples are not
    // walked, which keeps a voice cheap to hash on every tick.
    h.word(v.sound != nullptr);
    if (v.sound) {
      h.text(v.sound->path);
      h.word(v.sound->frame_count());
      h.word(v.sound->sample_rate);
    }
    (*this)(v.source_position);
    (*this)(v.loop_point);
    (*this)(v.voice_id);
    (*this)(v.volume);
    (*this)(v.is_music);
    (*this)(v.looping);
    (*this)(v.paused);
  }
  void operator()(const std::pair<std::string, SoundState>& entry) const {
    h.text(entry.first);
    (*this)(entry.second);
  }
  // Covers the mixer's settings and voices, the sound cache and, with a stepped output, the
  // samples last produced.
  void operator()(const AudioSystem& audio) const {
    (*this)(audio.has_output());
    (*this)(audio.next_voice_id);
    // Dereferenced without a test, so the audio system must have its mixer by the time it is
    // hashed.
    const Mixer& mixer = *audio.mixer;
    (*this)(mixer.channels());
    (*this)(mixer.sample_rate());
    (*this)(mixer.music_volume());
    (*this)(mixer.effect_volume());
    (*this)(mixer.voices());
    (*this)(audio.cache.entries());
    // Null for any other output and also when there is none, since a dynamic_cast of a null
    // pointer gives null. The samples are then left out and only the 0 marks it.
    const auto* stepped = dynamic_cast<const kit::SteppedOutput*>(audio.output.get());
    h.word(stepped != nullptr);
    if (!stepped) return;
    (*this)(stepped->steps());
    // Only the latest step's samples; hashing after every tick is what covers the earlier ones.
    for (float sample : stepped->last_step()) h.bits(sample);
  }

  // The keys of a callback table in a fixed order.
  template <typename Map>
  void keys(const Map& map) const {
    // The walk over the table need not have the same order in two runs, so the handles are copied
    // out and sorted first. What the callbacks do is not hashed, only which nodes have one.
    std::vector<NodeHandle> handles;
    for (const auto& [handle, callback] : map) handles.push_back(handle);
    std::sort(handles.begin(), handles.end(), [](NodeHandle a, NodeHandle b) {
      // By index, then by generation: (3, 1) comes before (3, 2), and both before (5, 1). Two
      // different handles never compare as equal, so the sorted order is the only one possible.
      return a.index != b.index ? a.index < b.index : a.generation < b.generation;
    });
    (*this)(handles);
  }
};

}  // namespace

// Reads the game without changing it, so hashing between ticks does not alter the run. Each part
// has a hasher of its own, and a difference in one leaves the other three values as they were.
StateHash hash_game_state(const Game& g) {
  StateHasher nodes;
  StateHasher actions;
  StateHasher game;
  StateHasher audio;
  const Mix n{nodes};
  const Mix a{actions};
  // Only this Mix is given the page over a run, as only it visits the scene's record.
  const Mix m{game, g.scene.page_over_run.get()};

  // The arena's bookkeeping counts as well: two arenas with the same nodes but different free
  // slots are told apart.
  n(g.nodes.slots.size());
  n(g.nodes.free_indices);
  n(g.nodes.serial_counter);
  // Slots go in index order, and an empty one still folds its generation and a 0, so a node cannot
  // move to another slot unnoticed.
  for (const NodeSlot& slot : g.nodes.slots) {
    n(slot.generation);
    n(slot.node.has_value());
    // Repeated for the actions, so that hash too shows which slots hold a node without relying on
    // the node hash.
    a(slot.node.has_value());
    if (!slot.node) continue;
    n.node_fields(*slot.node);
    a(slot.node->actions);
  }

  // With the generator's state in the hash, a run that drew one number more differs on that very
  // tick, even before the number has any visible effect.
  m(g.rng);
  // Tells which scene is current before its fields are visited.
  m(g.scene.record.index());
  std::visit(m, g.scene.record);
  m(g.menu_list);
  m(g.pending_switch);
  m(g.scene_request);
  m(g.loader);
  m(g.logical_size);
  m(g.root);
  m(g.modal_menu);
  m(g.focus_highlight);
  m(g.transition);
  m(g.pressed_menu);
  m(g.pointer_state);
  m(g.pressed_button);
  m(g.focus);
  m(g.press_to_scene);
  m(g.paused);
  m(g.pad_slots);
  // Of the two captures only their presence is folded, not what they hold.
  m(g.old_capture.has_value());
  m(g.new_capture.has_value());
  m(g.previous_pads);
  // A clock reading, folded bit for bit: equal hashes need runs whose clocks give exactly the same
  // values.
  m(g.last_update_time);
  m(g.step_accumulator);
  m(g.borderless);
  m(g.pointer_held);
  m(g.steps_run);
  // The callback tables go in by their nodes alone, through the sorted keys.
  m.keys(g.event_callbacks);
  m.keys(g.button_callbacks.tap);
  m.keys(g.button_callbacks.press);
  Mix{audio}(g.audio);
  // The order must match the members of StateHash: all four are plain 64-bit values, so a swap
  // would still build.
  return StateHash{nodes.value(), actions.value(), game.value(), audio.value()};
}

// The tick in decimal, then the four hashes, each padded to 16 hex digits so that the columns line
// up. At most 20 digits and four times 17 characters make 88, which with the closing zero fits the
// buffer.
std::string format_hash_line(std::uint64_t tick, const StateHash& hash) {
  char line[128];
  std::snprintf(line, sizeof line, "%" PRIu64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64, tick,
                hash.nodes, hash.actions, hash.game, hash.audio);
  return line;
}

// The game reads its time through a lambda that holds `this`, so this object must stay where it is
// for as long as the game can ask for the time. The stepped output is given before the first tick,
// so every hash taken after a tick can include its samples.
HeadlessRun::HeadlessRun(const std::string& seed_text) {
  game_ = build_game(kit::headless_game_setup(kit::game_package(), seed_text, [this] { return clock_; }));
  kit::give_stepped_output(*game_);
  show_actions_under_a_new_root();
}

// Defined here and not in the class, so that destroying the members needs their complete types
// only in this file.
HeadlessRun::~HeadlessRun() = default;

// One frame: a scene request if one is due, then the clock, the update and the drawing. The count
// is looked at before it goes up, so the request for 40 is already made when the update that
// brings the count to 41 runs.
void HeadlessRun::tick() {
  // A fade to the options, a shutter to the gallery, then a cut to the
  // interlude, which leads into a run by itself.
  switch (ticks_) {
    case 40:
      request_scene(*game_, fade_request(SceneTarget{Scene::Options}, 0.5f));
      break;
    case 120:
      request_scene(*game_, shutter_request(SceneTarget{Scene::Gallery}, 0.4f, 0.3f, 0.6f, 0.0f, 1.0f));
      break;
    case 200:
      request_scene(*game_, cut_request(SceneTarget{Scene::Interlude}));
      break;
    default:
      break;
  }
  ++ticks_;
  // Time moves by a fixed step and not with the machine's clock, so a slow run and a fast one see
  // the same times. The rounding of the repeated sum is the same in each run too.
  clock_ += 1.0 / 60.0;
  game_->update();
  game_->draw();
  // After the update, since that may have put a new scene and with it a new root in place; the
  // showcase is then there before the caller hashes this tick.
  show_actions_under_a_new_root();
}

// Does nothing without a root or when this root already has its showcase. Without that comparison
// each tick would add another one to the same scene.
void HeadlessRun::show_actions_under_a_new_root() {
  if (!game_->root || game_->root == showcase_parent_) return;
  showcase_parent_ = game_->root;
  build_action_showcase(*game_, *game_->root);
}

// Entry i is the state after tick i + 1; the state straight after building is not hashed. Two
// calls with the same seed and number of ticks can be compared entry by entry, and the first pair
// that differs gives the tick where the runs part.
std::vector<StateHash> run_headless(const std::string& seed_text, int ticks) {
  HeadlessRun run(seed_text);
  std::vector<StateHash> hashes;
  for (int i = 0; i < ticks; ++i) {
    run.tick();
    hashes.push_back(hash_game_state(run.game()));
  }
  return hashes;
}

}  // namespace q::determinism
