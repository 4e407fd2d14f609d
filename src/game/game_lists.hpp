#pragma once
// The game's own lists of package files, in the loader's order. Counts come
// from the lists.
#include <array>
#include <string_view>

namespace q {

// The armature files the loader reads, one per step.
inline constexpr auto armature_files = std::to_array<std::string_view>(
    {"tavisa.ExportJson", "miki.ExportJson", "touko.ExportJson", "kiri.ExportJson", "misato.ExportJson",
     "youko.ExportJson", "youko_block.ExportJson", "sakuraba.ExportJson", "tomoki.ExportJson"});

// The sounds the loader preloads, one per step.
inline constexpr auto preload_sound_names = std::to_array<std::string_view>(
    {"seogg/se01.ogg",          "seogg/se02.ogg",          "seogg/se03.ogg",        "seogg/se04.ogg",
     "seogg/se05.ogg",          "seogg/se06.ogg",          "seogg/se07.ogg",        "seogg/se08.ogg",
     "seogg/se10.ogg",          "seogg/se11.ogg",          "seogg/se12.ogg",        "seogg/se13.ogg",
     "seogg/se14.ogg",          "seogg/se15.ogg",          "seogg/se16.ogg",        "seogg/se17.ogg",
     "seogg/se18.ogg",          "seogg/se19.ogg",          "seogg/se_touko_sp.ogg", "seogg/se131317.ogg",
     "seogg/se141413.ogg",      "seogg/se09x3.ogg",        "voiceogg/kiri01.ogg",   "voiceogg/kiri02.ogg",
     "voiceogg/kiri03.ogg",     "voiceogg/kiri04.ogg",     "voiceogg/kiri05.ogg",   "voiceogg/miki01.ogg",
     "voiceogg/miki02.ogg",     "voiceogg/miki03.ogg",     "voiceogg/miki04.ogg",   "voiceogg/miki05.ogg",
     "voiceogg/misato01.ogg",   "voiceogg/misato02.ogg",   "voiceogg/misato03.ogg", "voiceogg/tavisa01.ogg",
     "voiceogg/tavisa02.ogg",   "voiceogg/tavisa03.ogg",   "voiceogg/tavisa04.ogg", "voiceogg/tavisa05.ogg",
     "voiceogg/sakuraba01.ogg", "voiceogg/sakuraba02.ogg", "voiceogg/tomoki01.ogg", "voiceogg/tomoki02.ogg",
     "voiceogg/touko01.ogg",    "voiceogg/touko02.ogg",    "voiceogg/touko03.ogg",  "voiceogg/touko04.ogg",
     "voiceogg/touko05.ogg",    "voiceogg/touko06.ogg",    "voiceogg/touko07.ogg",  "voiceogg/touko07se.ogg",
     "voiceogg/youko01.ogg",    "voiceogg/youko02.ogg",    "voiceogg/youko03.ogg"});

}  // namespace q
