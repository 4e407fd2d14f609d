#include "kit/game_package.hpp"

#include <string>
#include <vector>

#include "kit/armature_writer.hpp"
#include "kit/fnt_writer.hpp"
#include "kit/image_writer.hpp"
#include "kit/ogg_writer.hpp"
#include "kit/plist_writer.hpp"
#include "kit/text_package.hpp"
#include "kit/xml_writer.hpp"

namespace q::kit {

namespace {

// A sheet of equal square frames laid out in one row of a solid picture.
void add_sheet(ZipWriter& w, const std::string& base, const std::vector<std::string>& frames,
               std::array<std::uint8_t, 4> colour) {
  std::vector<PlistFrameSpec> specs;
  float x = 0.0f;
  for (const std::string& name : frames) {
    PlistFrameSpec f;
    f.name = name;
    f.x = x;
    f.width = 64.0f;
    f.height = 64.0f;
    f.source_width = 64.0f;
    f.source_height = 64.0f;
    specs.push_back(f);
    x += 64.0f;
  }
  const auto width = static_cast<std::uint32_t>(std::max<std::size_t>(1, frames.size()) * 64);
  w.add_asset(base + ".plist", sprite_sheet_plist(specs, base + ".png"));
  w.add_asset(base + ".png", png_solid(width, 64, colour), 0);
}

// The pictures and the font of the menu buttons and panels: a green button
// frame, a grey embossed frame, a white panel, and upper-case letters and
// digits of 20 x 24 pixels on a white page.
void add_interface_assets(ZipWriter& w) {
  w.add_asset("menu_f.png", png_solid(240, 76, {30, 160, 90, 255}), 0);
  w.add_asset("thinembossframe.png", png_solid(62, 62, {200, 200, 200, 255}), 0);
  w.add_asset("roundsquare.png", png_solid(60, 60), 0);
  FntSpec font;
  font.line_height = 32.0f;
  font.base = 26.0f;
  font.page_file = "arialblack32_0.png";
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const float x = static_cast<float>(i % 16) * 20.0f;
    const float y = static_cast<float>(i / 16) * 24.0f;
    font.glyphs.push_back({static_cast<std::uint32_t>(letters[i]), x, y, 20.0f, 24.0f, 0.0f, 4.0f, 22.0f});
  }
  w.add_asset("arialblack32.fnt", bitmap_font_fnt(font));
  w.add_asset("arialblack32_0.png", png_solid(320, 72), 0);
}

}  // namespace

void add_game_assets(ZipWriter& w) {
  add_interface_assets(w);
  add_sheet(w, "gamesheet", {"seeyou.png", "c_taichifly.png", "c_taichifly_summer.png", "c_taichifly_firework.png"},
            {240, 200, 40, 255});
  add_sheet(w, "backgrounds", {"bg_sky.png", "bg_ground.png"}, {80, 160, 240, 255});
  add_sheet(w, "merge", {"body.png"}, {200, 80, 80, 255});
  add_sheet(w, "merge_summer", {"body.png"}, {80, 200, 80, 255});
  add_sheet(w, "merge_firework", {"body.png"}, {80, 80, 200, 255});
  add_sheet(w, "gthumb", {"gthumbna.png"}, {128, 128, 128, 255});
  add_text_assets(w);
  std::vector<GalleryRecordSpec> gallery;
  for (int id = 0; id < 3; ++id) {
    GalleryRecordSpec r;
    r.id = std::to_string(id);
    r.type = std::to_string(id % 2);
    r.title = "Item " + std::to_string(id);
    r.gplus_id = "ACH" + std::to_string(id);
    gallery.push_back(r);
  }
  const std::string gallery_xml = gallery_table_xml(gallery);
  w.add_asset("gallery.xml", gallery_xml);
  w.add_asset("gallery_ja.xml", gallery_xml);
  w.add_asset("gallery_zh-tw.xml", gallery_xml);
  for (const char* name : {"tavisa", "miki", "touko", "kiri", "misato", "youko", "youko_block", "sakuraba", "tomoki"}) {
    ArmatureFileSpec file;
    file.armatures.push_back(simple_armature(name));
    w.add_asset(std::string(name) + ".ExportJson", write_armature_file(file));
  }
  const Bytes tone = sine_ogg(22050, 1, 2205);
  for (const char* name : {"seogg/se01.ogg", "seogg/se03.ogg", "voiceogg/tavisa01.ogg", "spvoiceogg/miki_sfx.ogg"}) {
    w.add_asset(name, tone, 0);
  }
  w.add_asset("bgmogg/bgm1.ogg", sine_ogg(44100, 2, 44100, 330.0f, 0.3f), 0);
}

Bytes game_package() {
  ZipWriter w;
  add_game_assets(w);
  return w.finish();
}

}  // namespace q::kit
