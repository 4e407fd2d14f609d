// Armature nodes: building a character's nodes with the first pose's box,
// and drawing the bones.
#include "armature/armature_node.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>

namespace q {

namespace {

constexpr float kRadiansToDegrees = 57.29578f;
constexpr std::int32_t kArmatureNodeTag = 999;
constexpr std::int32_t kArmatureNodeZOrder = 1;
// Used for images that have no pivot in the armature data.
constexpr Vec2 kDefaultPivot{0.5f, 0.5f};

// Returns null for a name that is not cached. The returned pointer shares ownership, so the record
// stays alive for the armature built from it.
SharedArmatureData cached_armature(const AssetStore& store, std::string_view name) {
  const auto cache = store.armatures.reading();
  const auto found = cache->find(name);
  if (found == cache->end()) return nullptr;
  return found->second;
}

// The smallest box around the first key frame of every bone of the first
// movement; a bone that shows nothing there counts as its origin. None
// without a first movement (or without bones).
struct Box {
  Vec2 min;
  Vec2 max;
};
// Poses each bone as draw_armature would at that key frame, without run-time offsets, and grows
// the box by the sprite's corners.
std::optional<Box> first_pose_box(const ArmatureData& data, const AssetStore& store) {
  if (!data.first_movement) return std::nullopt;
  const auto movement = data.movements.find(*data.first_movement);
  if (movement == data.movements.end()) return std::nullopt;
  constexpr float kLargest = std::numeric_limits<float>::max();
  // Starts inverted so the first point sets all four sides. If there are no bones it stays
  // inverted, which the caller detects by max.x being below min.x.
  Box box{{kLargest, kLargest}, {-kLargest, -kLargest}};
  const auto take = [&box](Vec2 p) {
    box.min.x = std::min(box.min.x, p.x);
    box.min.y = std::min(box.min.y, p.y);
    box.max.x = std::max(box.max.x, p.x);
    box.max.y = std::max(box.max.y, p.y);
  };
  for (const BoneData& bone : data.bones) {
    const auto track = movement->second.bones.find(bone.name);
    const FrameData* first = track != movement->second.bones.end() && !track->second.frames.empty()
                                 ? &track->second.frames.front()
                                 : nullptr;
    std::shared_ptr<const SpriteFrame> frame;
    // The index comes from the data, so it is checked against the bone's displays before use.
    if (first && first->display_index >= 0 && static_cast<std::size_t>(first->display_index) < bone.displays.size()) {
      frame = get_sprite_frame(store, bone.displays[static_cast<std::size_t>(first->display_index)].name);
    }
    if (!frame) {
      take(Vec2{0.0f, 0.0f});
      continue;
    }
    const FrameTransform& f = first->transform;
    const FrameTransform& b = bone.transform;
    // A scale of 1 is neutral in both parts, so one is subtracted from the sum: 1.0 and 1.2 give
    // 1.2.
    const AffineTransform matrix = bone_matrix(f.x + b.x, f.y + b.y, f.skew_x + b.skew_x, f.skew_y + b.skew_y,
                                               f.scale_x + b.scale_x - 1.0f, f.scale_y + b.scale_y - 1.0f);
    const BoneDisplaySprite sprite =
        bone_display_sprite(data, bone.displays[static_cast<std::size_t>(first->display_index)], std::move(frame));
    const float w = sprite.size.width;
    const float h = sprite.size.height;
    // Rotation or skew can make any corner the outermost, so all four are placed, first within the
    // bone and then by the bone's matrix.
    for (const Vec2 corner : {Vec2{0.0f, 0.0f}, Vec2{w, 0.0f}, Vec2{0.0f, h}, Vec2{w, h}}) {
      take(apply_transform(matrix, apply_transform(sprite.local, corner)));
    }
  }
  return box;
}

// Maps 0 to 255 onto 0 to 1 and clamps the rest, as interpolated colours can leave the range: 300
// gives 1 and -10 gives 0.
float unit_clamp(float value) {
  return std::min(std::max(value / 255.0f, 0.0f), 1.0f);
}

}  // namespace

ArmatureNodes make_armature_node(NodeArena& arena, const AssetStore& store, std::string_view armature_name,
                                 std::int32_t tag) {
  Node holder;
  holder.anchor = Vec2{0.5f, 0.5f};
  holder.content_size = Size2{64.0f, 160.0f};
  holder.ignore_anchor = true;
  // The pair starts hidden; the holder has to be made visible before anything shows.
  holder.visible = false;
  const NodeHandle holder_handle = insert_node(arena, std::move(holder));

  Node node;
  node.anchor = Vec2{0.0f, 0.0f};
  node.cascade_color = true;
  node.cascade_opacity = true;
  // A name that is not cached still yields both nodes, the inner one without an armature.
  if (SharedArmatureData data = cached_armature(store, armature_name)) {
    if (const std::optional<Box> box = first_pose_box(*data, store); box && box->max.x >= box->min.x) {
      const Size2 size{box->max.x - box->min.x, box->max.y - box->min.y};
      node.content_size = size;
      // Shifts the content so that the box's lower corner lies at 0. A box from (-20, -5) to (30,
      // 95) has size 50 by 100, offset (20, 5) and anchor (0.4, 0.05), which puts the skeleton's
      // origin on the node's position.
      node.anchor_offset = Vec2{-box->min.x, -box->min.y};
      // A flat box keeps the anchor (0, 0), which moves the skeleton's
      // origin off the node's position.
      if (size.width != 0.0f && size.height != 0.0f) {
        node.anchor = Vec2{-box->min.x / size.width, -box->min.y / size.height};
      }
    }
    // The record is moved here, so the box has to be computed first.
    node.node_content = ArmatureNodeContent{std::make_shared<Armature>(make_armature(std::move(data)))};
  }
  const NodeHandle node_handle = insert_node(arena, std::move(node));
  add_child(arena, holder_handle, node_handle, kArmatureNodeTag, kArmatureNodeZOrder);
  // The caller's tag goes on the holder; the inner node has its fixed tag.
  if (Node* h = arena.resolve(holder_handle)) h->tag = tag;
  return ArmatureNodes{holder_handle, node_handle};
}

BoneDisplaySprite bone_display_sprite(const ArmatureData& data, const DisplayData& display,
                                      std::shared_ptr<const SpriteFrame> frame) {
  BoneDisplaySprite out;
  // The size is needed below, since the anchor is a fraction of it.
  out.size = set_sprite_frame(out.content, std::move(frame));
  std::string_view image = display.name;
  // Pivots are looked up without the extension: "hat.png" becomes "hat". The length test keeps
  // substr from starting out of range on short names.
  if (image.size() >= 4 && image.substr(image.size() - 4) == ".png") image.remove_suffix(4);
  const auto pivot = data.texture_pivots.find(std::string(image));
  const FrameTransform& t = display.transform;
  // A temporary node that never enters an arena, used so the sprite is placed by the same
  // transform rules as real nodes.
  Node placed;
  placed.position = Vec2{t.x, t.y};
  placed.anchor = pivot == data.texture_pivots.end() ? kDefaultPivot : pivot->second;
  placed.content_size = out.size;
  placed.scale = Vec2{t.scale_x, t.scale_y};
  // Node rotation is in degrees, with the y part negated: a skew_y of 1 radian becomes about
  // -57.3.
  placed.rotation = Vec2{t.skew_x * kRadiansToDegrees, t.skew_y * -kRadiansToDegrees};
  out.local = node_to_parent_transform(placed);
  return out;
}

// With skew_x = -r and skew_y = r this is a plain rotation by r. That is why the drawer adds a
// bone's extra rotation to one skew and subtracts it from the other.
AffineTransform bone_matrix(float x, float y, float skew_x, float skew_y, float scale_x, float scale_y) {
  return AffineTransform{scale_x * std::cos(skew_y),
                         scale_x * std::sin(skew_y),
                         scale_y * std::sin(skew_x),
                         scale_y * std::cos(skew_x),
                         x,
                         y};
}

void sort_bones_by_z(const Armature& armature, std::vector<std::uint32_t>& order) {
  const std::size_t n = armature.bones.size();
  // Old contents need no clearing, as each slot is written before it is read.
  order.resize(n);
  // Insertion sort: stable, in place, and quick for the few dozen bones of a
  // skeleton that is mostly in order already.
  for (std::size_t i = 0; i < n; ++i) {
    const auto index = static_cast<std::uint32_t>(i);
    const std::int32_t z = armature.bones[i].z;
    std::size_t j = i;
    // The strict comparison keeps bones of equal z in data order: z values 2, 1, 2 give the order
    // 1, 0, 2.
    while (j > 0 && armature.bones[order[j - 1]].z > z) {
      order[j] = order[j - 1];
      --j;
    }
    order[j] = index;
  }
}

void draw_armature(const Armature& armature, const DrawContext& context, const AffineTransform& world,
                   const Rgba& color) {
  if (armature.bones.empty() || !armature.data) return;
  const ArmatureData& data = *armature.data;
  sort_bones_by_z(armature, armature.draw_order);
  armature.display_memo.resize(armature.bones.size());
  // The incoming colour is premultiplied, so alpha is divided out here and multiplied in again per
  // bone. With alpha 0 the division is avoided and the channels are 0.
  const float nr = color.a > 0.0f ? color.r / color.a : 0.0f;
  const float ng = color.a > 0.0f ? color.g / color.a : 0.0f;
  const float nb = color.a > 0.0f ? color.b / color.a : 0.0f;
  const float na = color.a;
  // Counted from 1, so a new memo always looks its frame up.
  const std::uint64_t frames_version = context.assets.sprite_frames.changes() + 1;
  for (const std::uint32_t i : armature.draw_order) {
    const BoneState& state = armature.bones[i];
    // The state and the data share one index, and `at` throws if the data has fewer bones.
    const BoneData& bone = data.bones.at(i);
    const std::int32_t d = state.display_index;
    if (d < 0 || static_cast<std::size_t>(d) >= bone.displays.size()) continue;
    const DisplayData& display = bone.displays[static_cast<std::size_t>(d)];
    BoneDisplayMemo& memo = armature.display_memo[i];
    if (memo.display_index != d || memo.frames_version != frames_version) {
      std::shared_ptr<const SpriteFrame> frame = get_sprite_frame(context.assets, display.name);
      // The sprite is rebuilt only for a new frame or display. A null frame keeps the old content,
      // but the test on memo.frame below stops it from being drawn.
      if (frame && (frame != memo.frame || memo.display_index != d)) {
        BoneDisplaySprite sprite = bone_display_sprite(data, display, frame);
        memo.content = std::move(sprite.content);
        memo.local = sprite.local;
      }
      memo.display_index = d;
      // Stored even when no frame was found, so a missing image is not looked up again until the
      // cache changes.
      memo.frames_version = frames_version;
      memo.frame = std::move(frame);
    }
    if (!memo.frame) continue;
    const FrameTransform& p = state.pose.transform;
    const FrameTransform& b = bone.transform;
    const AffineTransform matrix =
        bone_matrix(p.x + b.x + state.offset_x, p.y + b.y + state.offset_y, p.skew_x + b.skew_x + state.rotation,
                    p.skew_y + b.skew_y - state.rotation, b.scale_x - 1.0f + p.scale_x, b.scale_y - 1.0f + p.scale_y);
    // Applied from the inside out: the sprite within its bone, the bone within the armature, then
    // the world.
    const AffineTransform placed = compose(world, compose(matrix, memo.local));
    const Color4 tint = state.tint;
    // Pose, node and tint alpha multiply: 255, 0.5 and 255 give 0.5.
    const float alpha = unit_clamp(p.colour_a) * na * tint.a / 255.0f;
    // Each channel is multiplied by the bone's final alpha to make it premultiplied again: full
    // red at alpha 0.5 is passed on as 0.5.
    const Rgba bone_color{unit_clamp(p.colour_r) * tint.r / 255.0f * nr * alpha,
                          unit_clamp(p.colour_g) * tint.g / 255.0f * ng * alpha,
                          unit_clamp(p.colour_b) * tint.b / 255.0f * nb * alpha, alpha};
    draw_sprite(context, memo.content, placed, bone_color);
  }
}

}  // namespace q
