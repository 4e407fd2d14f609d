/*
 * Turns the spec structs into one JSON text by joining strings from the bottom up. Small helpers
 * render scalars, a member builder joins keys and values, and one function per nesting level
 * renders its own object and hands the level below to the array helper. Skeletons and their
 * movements land in two separate top-level arrays, linked only by the skeleton's name. No state
 * outlives a call, so equal specs give equal text.
 */
#include "kit/armature_writer.hpp"

#include <charconv>
#include <cstdio>

namespace q::kit {

namespace {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // The escape takes six characters and a terminator, so eight bytes are enough. The value is
      // below 0x20 here, so widening it cannot bring in sign bits.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Without a precision argument to_chars gives the shortest text that reads back as the same
// double, whatever the locale: 0.5 gives "0.5" and 4.0 gives "4". The value must be finite,
// because JSON has no form for infinity or NaN.
std::string number(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string number(int value) {
  return std::to_string(value);
}

std::string boolean(bool value) {
  return value ? "true" : "false";
}

// Writes members of one object, with the commas between them.
class Members {
 public:
  // The key is quoted here but the value goes in as it is, so it must already be JSON: text has to
  // pass through quoted() first. Members keep the order of the calls, and a repeated key would be
  // written twice.
  Members& add(const std::string& key, const std::string& json) {
    if (!first_) text_ += ",";
    first_ = false;
    text_ += quoted(key) + ":" + json;
    return *this;
  }
  std::string object() const { return "{" + text_ + "}"; }
  std::string inner() const { return text_; }

 private:
  std::string text_;
  bool first_ = true;
};

// The writer must return finished JSON for one item. An empty vector gives "[]", so the member
// that holds it is still present.
template <class Item, class Writer>
std::string array(const std::vector<Item>& items, Writer write) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ",";
    out += write(items[i]);
  }
  return out + "]";
}

// Adds to the caller's object instead of opening a new one, so a bone or frame carries its
// position beside its other members. Only a display wraps these members in an object of their own.
void add_transform(Members& members, const ArmatureTransformSpec& t) {
  members.add("x", number(t.x))
      .add("y", number(t.y))
      .add("kX", number(t.skew_x))
      .add("kY", number(t.skew_y))
      .add("cX", number(t.scale_x))
      .add("cY", number(t.scale_y));
  if (t.colour) {
    const auto& c = *t.colour;
    members.add(
        "color",
        Members().add("a", number(c[0])).add("r", number(c[1])).add("g", number(c[2])).add("b", number(c[3])).object());
  }
}

std::string write_display(const ArmatureDisplaySpec& display) {
  Members skin;
  add_transform(skin, display.transform);
  return Members()
      .add("name", quoted(display.name))
      .add("displayType", "0")
      .add("skin_data", "[" + skin.object() + "]")
      .object();
}

std::string write_bone(const ArmatureBoneSpec& bone) {
  Members members;
  members.add("name", quoted(bone.name)).add("parent", quoted(""));
  add_transform(members, bone.transform);
  members.add("z", number(bone.z)).add("display_data", array(bone.displays, write_display));
  return members.object();
}

std::string write_frame(const ArmatureFrameSpec& frame) {
  Members members;
  add_transform(members, frame.transform);
  members.add("dI", number(frame.display_index))
      .add("z", number(frame.z))
      .add("fi", number(frame.frame_index))
      .add("twE", number(frame.tween_easing))
      .add("tweenFrame", boolean(frame.tween));
  if (frame.event) members.add("evt", quoted(*frame.event));
  return members.object();
}

std::string write_movement_bone(const ArmatureMovementBoneSpec& bone) {
  return Members()
      .add("name", quoted(bone.name))
      .add("dl", number(bone.delay))
      .add("frame_data", array(bone.frames, write_frame))
      .object();
}

std::string write_movement(const ArmatureMovementSpec& movement) {
  return Members()
      .add("name", quoted(movement.name))
      .add("dr", number(movement.duration))
      .add("lp", boolean(movement.looping))
      .add("to", number(movement.blend_duration))
      .add("drTW", number(movement.tween_duration))
      .add("twE", number(movement.tween_easing))
      .add("sc", number(movement.speed_scale))
      .add("mov_bone_data", array(movement.bones, write_movement_bone))
      .object();
}

}  // namespace

std::string write_armature_file(const ArmatureFileSpec& spec) {
  // These pointers refer into the caller's spec, which stays unchanged during the call. Of two
  // skeletons where one has no movements, both are written under "armature_data" but only one
  // under "animation_data".
  std::vector<const ArmatureSpec*> animated;
  for (const ArmatureSpec& armature : spec.armatures) {
    if (!armature.movements.empty()) animated.push_back(&armature);
  }
  const std::string armatures = array(spec.armatures, [](const ArmatureSpec& armature) {
    return Members()
        .add("name", quoted(armature.name))
        .add("strVersion", quoted("1.2.0.1"))
        .add("bone_data", array(armature.bones, write_bone))
        .object();
  });
  const std::string animations = array(animated, [](const ArmatureSpec* armature) {
    return Members()
        .add("name", quoted(armature->name))
        .add("mov_data", array(armature->movements, write_movement))
        .object();
  });
  // Only the name and the pivot come from the spec. The size is always written as 64 by 64,
  // whatever picture the texture belongs to.
  const std::string textures = array(spec.textures, [](const TexturePivotSpec& texture) {
    return Members()
        .add("name", quoted(texture.name))
        .add("width", "64")
        .add("height", "64")
        .add("pX", number(texture.pivot_x))
        .add("pY", number(texture.pivot_y))
        .object();
  });
  return Members()
             .add("content_scale", "1")
             .add("armature_data", armatures)
             .add("animation_data", animations)
             .add("texture_data", textures)
             .object() +
         "\n";
}

ArmatureSpec simple_armature(const std::string& name, const std::string& display) {
  ArmatureFrameSpec start;
  ArmatureFrameSpec end;
  // The second key sits at frame 10, equal to the movement's duration below, so x goes from 0 to 4
  // over the whole movement.
  end.frame_index = 10;
  end.transform.x = 4.0;
  end.event = "step";
  ArmatureMovementBoneSpec track;
  // The track and the bone below need the same name, since a track has no other reference to its
  // bone.
  track.name = "body";
  track.frames = {start, end};
  ArmatureMovementSpec run;
  run.name = "run";
  run.duration = 10;
  run.looping = true;
  run.bones = {track};
  ArmatureDisplaySpec shown;
  shown.name = display;
  ArmatureBoneSpec body;
  body.name = "body";
  body.displays = {shown};
  ArmatureSpec armature;
  armature.name = name;
  armature.bones = {body};
  armature.movements = {run};
  return armature;
}

}  // namespace q::kit
