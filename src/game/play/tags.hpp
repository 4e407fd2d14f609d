#pragma once
// The tags of the run's nodes, grouped by the parent they are attached
// under. A tag names a child only among its siblings: the same number under
// another parent is another node, and two siblings may share one (a lookup
// then finds the one attached first). The nodes said to carry kNoTag (of
// node/node_arena.hpp) are attached without a tag of their own.
#include <cstdint>

namespace q::play {

// ---- Under the Game's root ----

inline constexpr std::int32_t kTagPlayRoot = 4660;

// ---- Under the play root ----
// The sky gradient and the fireworks' layer and flash carry kNoTag.

inline constexpr std::int32_t kTagSpecialResultSprite = 0;
inline constexpr std::int32_t kTagWorldLayer = 1;
inline constexpr std::int32_t kTagNearBackground = 2;
inline constexpr std::int32_t kTagEffectLayer = 3;
inline constexpr std::int32_t kTagPausePanel = 4;
inline constexpr std::int32_t kTagLaunchMeter = 102;
inline constexpr std::int32_t kTagHeightMarker = 103;
inline constexpr std::int32_t kTagSpecialPrompt = 114;
inline constexpr std::int32_t kTagRecordLabel = 300;
inline constexpr std::int32_t kTagBestRecordLabel = 301;
inline constexpr std::int32_t kTagAerialIcon = 400;
inline constexpr std::int32_t kTagCrashGaugeGroup = 402;
inline constexpr std::int32_t kTagCrashGaugeLabel = 403;
inline constexpr std::int32_t kTagApproachIndicator = 404;
inline constexpr std::int32_t kTagSpeedDisplay = 405;
inline constexpr std::int32_t kTagSpecialsPanel = 406;
inline constexpr std::int32_t kTagPauseButtonMenu = 1000;
// The tutorial's SKIP menu takes the pause button menu's place: it is
// attached under the same tag after the first child so tagged is removed.
inline constexpr std::int32_t kTagTutorialMenu = kTagPauseButtonMenu;
inline constexpr std::int32_t kTagGuideLine = 7999;
inline constexpr std::int32_t kTagMessageBox = 8000;
inline constexpr std::int32_t kTagGuideArrow = 8001;
inline constexpr std::int32_t kTagDemonstrationNameLabel = 9997;
inline constexpr std::int32_t kTagDemonstrationMenu = 9998;
inline constexpr std::int32_t kTagFarBackground = 39321;

// ---- Under the world layer ----

inline constexpr std::int32_t kTagFlyer = 100;
inline constexpr std::int32_t kTagStandFigure = 104;
// The "TARGET" label the opening zoom aims at.
inline constexpr std::int32_t kTagTargetLabel = 201;
inline constexpr std::int32_t kTagTargetArrow = 202;

// A cast member's outer node (the heroine's and youko_block's too) is tagged
// with its character id; so are the member's faces in the approach
// indicator and the specials panel.
constexpr std::int32_t character_tag(std::uint32_t id) {
  return static_cast<std::int32_t>(id);
}

// A bitmap label's glyphs are tagged with their index in its text.
inline constexpr std::int32_t kTagFirstGlyph = 0;

// ---- Under touko's outer node ----

// Her three boost marks take this tag and the two after it.
inline constexpr std::int32_t kTagFirstToukoMark = 1001;
inline constexpr std::int32_t kTagToukoBlade = 1004;
// Under each boost mark.
inline constexpr std::int32_t kTagMarkBurst = 1;
inline constexpr std::int32_t kTagMarkBoost = 2;

// ---- Under the flyer ----
// Its body carries kNoTag.

inline constexpr std::int32_t kTagWindLines = 2;
inline constexpr std::int32_t kTagBoostSign = 5;
inline constexpr std::int32_t kTagKickRing = 10;
// Shares its tag with the kick ring, attached before it: lookups by the tag
// find the ring.
inline constexpr std::int32_t kTagModeGaugeLabel = 10;
inline constexpr std::int32_t kTagDoubleSign = 11;
inline constexpr std::int32_t kTagLightFan = 20;
inline constexpr std::int32_t kTagChargeSign = 21;
inline constexpr std::int32_t kTagFirstCffRing = 30;
inline constexpr std::int32_t kTagSecondCffRing = 31;
inline constexpr std::int32_t kTagThirdCffRing = 32;
inline constexpr std::int32_t kTagFirstSpark = 40;
inline constexpr std::int32_t kTagSecondSpark = 41;
inline constexpr std::int32_t kTagSlashSign = 42;
inline constexpr std::int32_t kTagRechargeSign = 43;
inline constexpr std::int32_t kTagConvertSign = 44;
// The three wind lines under kTagWindLines take this tag and the two after it.
inline constexpr std::int32_t kTagFirstWindLine = 0;

// ---- Under the effect layer ----

inline constexpr std::int32_t kTagHitFlash = 1;
inline constexpr std::int32_t kTagCrashSign = 3;
inline constexpr std::int32_t kTagAerialCrashSign = 4;
inline constexpr std::int32_t kTagComboFlash = 5;
inline constexpr std::int32_t kTagWhiteLayer = 6;
// The flash made last, over the rest of the layer.
inline constexpr std::int32_t kTagLastFlash = 7;
inline constexpr std::int32_t kTagModeFlash = 8;
inline constexpr std::int32_t kTagCffSign = 9;
// The four special modes' titles, this tag plus the SpecialMode's value.
inline constexpr std::int32_t kTagFirstModeTitle = 10;
inline constexpr std::int32_t kTagComboTitle = 14;
inline constexpr std::int32_t kTagSpeedLines = 100;

// ---- Under the fireworks' layer ----

inline constexpr std::int32_t kTagFireworkTriangles = 100;

// ---- Under the launch meter ----

inline constexpr std::int32_t kTagMeterPowerBar = 1;
inline constexpr std::int32_t kTagMeterArrow = 2;
inline constexpr std::int32_t kTagMeterBackPlate = 3;
inline constexpr std::int32_t kTagMeterPowerLabel = 4;
inline constexpr std::int32_t kTagMeterAngleLabel = 5;
inline constexpr std::int32_t kTagMeterContactSign = 6;
inline constexpr std::int32_t kTagMeterPressIcon = 7;
inline constexpr std::int32_t kTagMeterReleaseIcon = 8;
inline constexpr std::int32_t kTagMeterCover = 9;

// ---- HUD ----

// Under the height marker.
inline constexpr std::int32_t kTagMarkerArrow = 1;
inline constexpr std::int32_t kTagMarkerIcon = 2;
inline constexpr std::int32_t kTagMarkerLabel = 3;

// Under the special prompt.
inline constexpr std::int32_t kTagPromptIcon = 1;
inline constexpr std::int32_t kTagPromptMissSign = 2;
inline constexpr std::int32_t kTagPromptPressSign = 3;
// Under the prompt's icon when it shines (a ClippingNode).
inline constexpr std::int32_t kTagPromptIconPicture = 1;
inline constexpr std::int32_t kTagPromptShine = 2;

// Under a record label's pair.
inline constexpr std::int32_t kTagRecordValue = 1;
inline constexpr std::int32_t kTagRecordCaption = 2;

// Under the crash gauge group: the daggers by their place, three red ones
// and the blue one lit by a full gauge.
inline constexpr std::int32_t kTagFirstCrashDagger = 0;
inline constexpr std::int32_t kTagBlueCrashDagger = 3;

// Under the speed display.
inline constexpr std::int32_t kTagSpeedLabel = 1;
inline constexpr std::int32_t kTagSpeedArrow = 2;

// Under the approach indicator; the faces under kTagApproachFaces go by
// character_tag.
inline constexpr std::int32_t kTagApproachFaces = 1;
inline constexpr std::int32_t kTagApproachLines = 200;

// Under the specials panel, and under its holder (the faces by
// character_tag, then the signs).
inline constexpr std::int32_t kTagSpecialsHolder = 1;
inline constexpr std::int32_t kTagSpecialsTitle = 10;
inline constexpr std::int32_t kTagSpecialsBlockSign = 11;
inline constexpr std::int32_t kTagSpecialsVersusSign = 12;
inline constexpr std::int32_t kTagSpecialsBase = 13;

// ---- Menus ----

// Under the pause panel, and the pause menu's items under it (each also its
// button's id). The pause button under its menu carries kNoTag.
inline constexpr std::int32_t kTagPauseMenu = 999;
inline constexpr std::int32_t kTagPauseResume = 1;
inline constexpr std::int32_t kTagPauseAgain = 2;
inline constexpr std::int32_t kTagPauseQuit = 3;
inline constexpr std::int32_t kTagPauseMoreGame = 4;

// Under the tutorial's menu (also the button's id).
inline constexpr std::int32_t kTagSkipButton = 1;

// ---- Scenery, under the near and far holders ----
// A row of tiles takes its first tag and the ones after it; the ground strip,
// the sky picture and the two holders carry kNoTag.

// way_to_school.
inline constexpr std::int32_t kTagFirstRailTile = 0;
inline constexpr std::int32_t kTagFirstWoods0Tile = 6;
inline constexpr std::int32_t kTagFirstWoods1Tile = 13;
inline constexpr std::int32_t kTagFirstWoods2Tile = 19;
inline constexpr std::int32_t kTagShrine = 10;
inline constexpr std::int32_t kTagFirstMountainTile = 0;

// last_summer.
inline constexpr std::int32_t kTagFirstShorefrontTile = 0;
inline constexpr std::int32_t kTagFirstShorebackTile = 7;
inline constexpr std::int32_t kTagFirstPalm = 15;
inline constexpr std::int32_t kTagLastPalm = 25;
inline constexpr std::int32_t kTagBeachObject = 21;
inline constexpr std::int32_t kTagFirstSealineTile = 0;
// Both islands.
inline constexpr std::int32_t kTagIsland = 4;
inline constexpr std::int32_t kTagLensFlare = 5;

// The two cloud pairs of way_to_school and last_summer.
inline constexpr std::int32_t kTagFirstCloud1 = 6;
inline constexpr std::int32_t kTagSecondCloud1 = 7;
inline constexpr std::int32_t kTagFirstCloud2 = 8;
inline constexpr std::int32_t kTagSecondCloud2 = 9;

// firework_show.
inline constexpr std::int32_t kTagFirstNightWoods0Tile = 0;
inline constexpr std::int32_t kTagFirstNightWoods1Tile = 8;
inline constexpr std::int32_t kTagFirstNightRailTile = 15;
inline constexpr std::int32_t kTagFirstLight = 22;
inline constexpr std::int32_t kTagFirstNightMountainTile = 0;
inline constexpr std::int32_t kTagFirstNightscapeTile = 5;

}  // namespace q::play
