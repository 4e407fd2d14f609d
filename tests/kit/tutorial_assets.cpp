/*
 * Makes the pictures, sounds and texts that a test package needs for the tutorial. The sheet
 * frames and the string table are handed back for the caller to place, while the panel picture,
 * the music and the voices go straight into the ZipWriter it passes in. The functions share no
 * state and need no order of calls. Colours, tones and texts are fixed by the arguments and the
 * constants here, so a test can work out what to look for without reading the package back.
 */
#include "kit/tutorial_assets.hpp"

#include "kit/image_writer.hpp"
#include "kit/ogg_writer.hpp"

namespace q::kit {

// Only the green channel tells the faces apart: it runs from 20 for face 0 to 170 for face 5, in
// steps of 30. The cast keeps the low eight bits, so the formula holds up to n = 7 (230); n = 8
// would give 260, stored as 4.
std::array<std::uint8_t, 4> tutorial_face_colour(std::uint32_t n) {
  return {200, static_cast<std::uint8_t>(20 + 30 * n), 90, 255};
}

// The faces come first, in the order of their numbers, so index n of the result is face n and the
// arrow is the last entry. Each face takes its colour from tutorial_face_colour, so a check that
// calls the same function stays in step with the sheet.
std::vector<ColouredFrame> tutorial_sheet_frames() {
  std::vector<ColouredFrame> frames;
  for (std::uint32_t n = 0; n < kTutorialFaceCount; ++n) {
    frames.push_back(ColouredFrame{"mikiface" + std::to_string(n) + ".png", 64, 64, tutorial_face_colour(n)});
  }
  // The arrow's blue is 0 where each face has 90, and its red 250 against their 200, so a colour
  // match with a small tolerance cannot take one for the other.
  frames.push_back(ColouredFrame{"indicateallow.png", 64, 64, {250, 250, 0, 255}});
  return frames;
}

void add_tutorial_assets(ZipWriter& w) {
  w.add_asset("mblayer.png", png_solid(256, 256, kMessagePanelColour), 0);
  w.add_asset("bgmogg/bgm2.ogg", sine_ogg(44100, 2, 44100, 392.0f, 0.3f), 0);
  // Each voice gets a tone of its own, from 640 for the first to 840 for the sixth, so no two
  // files are made from the same values. The count is separate from kTutorialFaceCount, although
  // both are six. The "0" in the name is literal text, so the two-digit form holds only up to 9.
  for (int n = 1; n <= 6; ++n) {
    const std::string name = "spvoiceogg/tutorial0" + std::to_string(n) + ".ogg";
    w.add_asset(name, sine_ogg(22050, 1, 2205, 600.0f + 40.0f * static_cast<float>(n)), 0);
  }
}

// The three lists carry the same 29 keys in the same order, with the "$" prefixes and the line
// breaks at the same keys. A key or prefix changed in one language has to be changed in the others
// too, or a check that runs over all languages will differ between them.
std::vector<std::pair<std::string, std::string>> tutorial_strings(std::string_view language) {
  // The match is exact and minds the case: "zh-TW" would not find the "zh-tw" list below.
  if (language == "ja") {
    return {
        {"Step1_Text_0", "$f1チュートリアルへようこそ！\nタップで次へ。"},
        {"Step1_Text_1", "まずは発射の練習です。"},
        {"Step1_Text_2", "$f2矢印を止めて、\nパワーを決めよう。"},
        {"Step1_Text_4", "$t2よくできました！"},
        {"Step2_Text_0", "  一行目  \n\n\n  二行目"},
        {"Step2_Text_1",
         "飛んでいる間にいろいろな人たちが主人公を蹴り飛ばしてくれます。誰がどんな技を持っているか、よく見ておきましょ"
         "う。"},
        {"Step2_Text_2", "$t3小さな文字のヒント"},
        {"Step2_Text_3", "この人は上に蹴ります。"},
        {"Step2_Text_4", "$t1二人の合わせ技！"},
        {"Step2_Text_5", "$f3以上がキャストです。"},
        {"Step3_Text_0", "次は空中クラッシュです。"},
        {"Step3_Text_1", "低いところでタップ！"},
        {"Step3_Text_2", "もう一度やってみよう。"},
        {"Step3_Text_3", "$t2完璧！"},
        {"Step3_Text_4", "ゲージは時間で回復します。"},
        {"Step3_Text_5", "$x9空中クラッシュは三回まで。"},
        {"Step4_Text_0", "最後はCFFです。"},
        {"Step4_Text_1", "合図が出たらタップ。"},
        {"Step4_Text_2", "さあ、どうぞ！"},
        {"Step4_Text_3", "$t1ナイス！"},
        {"Step4_Text_4", "惜しい！もう一回。"},
        {"Step4_Text_5", "矢印の先を見て。"},
        {"Step5_Text_0", "これでおしまいです。"},
        {"Step5_Text_1", "記録を目指してね。"},
        {"Step5_Text_2", "オプションからいつでも\nもう一度見られます。"},
        {"Step5_Text_3", "全力 100% で飛ばそう！"},
        {"Step5_Text_4", "$t2いってらっしゃい！"},
        {"Skip_Text_0", "スキップしますか？"},
        {"Skip_Text_1", "$f0それでは、いってらっしゃい！"},
    };
  }
  if (language == "zh-tw") {
    return {
        {"Step1_Text_0", "$f1歡迎來到教學！\n點擊繼續。"},
        {"Step1_Text_1", "首先練習發射。"},
        {"Step1_Text_2", "$f2停住箭頭，\n然後決定力量。"},
        {"Step1_Text_4", "$t2做得好！"},
        {"Step2_Text_0", "  第一行  \n\n\n  第二行"},
        {"Step2_Text_1",
         "飛行途中會有各種角色把主角踢飛。仔細看看每個人擁有什麼樣的招式，記住他們的特點吧。"
         "每個角色出現的時機都不一樣，請好好觀察。"},
        {"Step2_Text_2", "$t3小字提示"},
        {"Step2_Text_3", "這個人會往上踢。"},
        {"Step2_Text_4", "$t1兩人的合體技！"},
        {"Step2_Text_5", "$f3以上就是角色介紹。"},
        {"Step3_Text_0", "接下來是空中衝擊。"},
        {"Step3_Text_1", "在低處點擊！"},
        {"Step3_Text_2", "再試一次吧。"},
        {"Step3_Text_3", "$t2完美！"},
        {"Step3_Text_4", "量表會隨時間恢復。"},
        {"Step3_Text_5", "$x9空中衝擊最多三次。"},
        {"Step4_Text_0", "最後是CFF。"},
        {"Step4_Text_1", "出現提示時點擊。"},
        {"Step4_Text_2", "來吧！"},
        {"Step4_Text_3", "$t1漂亮！"},
        {"Step4_Text_4", "可惜！再一次。"},
        {"Step4_Text_5", "看箭頭的方向。"},
        {"Step5_Text_0", "教學到此結束。"},
        {"Step5_Text_1", "努力刷新紀錄吧。"},
        {"Step5_Text_2", "隨時可以從選項\n再看一次。"},
        {"Step5_Text_3", "用 100% 的力量飛吧！"},
        {"Step5_Text_4", "$t2出發吧！"},
        {"Skip_Text_0", "要跳過嗎？"},
        {"Skip_Text_1", "$f0那麼，出發吧！"},
    };
  }
  // English is also the answer for a language that matched neither name above, so an unknown name
  // yields a full table and not an empty one.
  return {
      {"Step1_Text_0", "$f1Welcome to the tutorial!\nTap to go on."},
      {"Step1_Text_1", "First, a practice launch."},
      {"Step1_Text_2", "$f2Stop the arrow,\nthen set the power."},
      {"Step1_Text_4", "$t2Well done!"},
      {"Step2_Text_0", "  Line one  \n\n\n  Line two"},
      {"Step2_Text_1",
       "While she flies, all kinds of people will kick her onwards. Watch closely which moves each of them has "
       "and remember them."},
      {"Step2_Text_2", "$t3A hint in small print"},
      {"Step2_Text_3", "This one kicks upwards."},
      {"Step2_Text_4", "$t1A move for two!"},
      {"Step2_Text_5", "$f3That is the cast."},
      {"Step3_Text_0", "Next, the aerial crash."},
      {"Step3_Text_1", "Tap while she is low!"},
      {"Step3_Text_2", "Let us try that again."},
      {"Step3_Text_3", "$t2Perfect!"},
      {"Step3_Text_4", "The gauge refills with time."},
      {"Step3_Text_5", "$x9Three falling crashes at most."},
      {"Step4_Text_0", "Last, the CFF."},
      {"Step4_Text_1", "Tap when the sign shows."},
      {"Step4_Text_2", "Go ahead!"},
      {"Step4_Text_3", "$t1Nice!"},
      {"Step4_Text_4", "So close! Once more."},
      {"Step4_Text_5", "Look where the arrow points."},
      {"Step5_Text_0", "That is all."},
      {"Step5_Text_1", "Aim for the record."},
      {"Step5_Text_2", "You can watch this again\nfrom the options."},
      {"Step5_Text_3", "Fly at 100% power!"},
      {"Step5_Text_4", "$t2Off you go!"},
      {"Skip_Text_0", "Skipping the tutorial?"},
      {"Skip_Text_1", "$f0Then off you go!"},
  };
}

}  // namespace q::kit
