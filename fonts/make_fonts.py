#!/usr/bin/python3
"""Makes the four built-in fonts and the C++ source that embeds them.

Run by the build (fonts/fonts.cmake) with Debian's /usr/bin/python3, which has
python3-fonttools. Inputs come from Debian packages and from the font file of
the npm package @expo-google-fonts/droid-sans-mono that scripts/install-deps
fetches into the user's cache:

  0  Roboto Regular          fonts-roboto-unhinted, copied unchanged
  1  Droid Sans Mono         npm package's file, hhea ascent/descent set to 1900/-500
  2  Noto Sans JP Regular    fonts-noto-cjk face 0, subset
  3  Noto Sans TC Regular    fonts-noto-cjk face 3, subset

Every font made is checked against the units per em and the hhea line metrics
the label layout relies on; any difference fails the build.
"""

import argparse
import hashlib
import os
import shutil
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

ROBOTO = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf"
NOTO_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
NOTO_FACE_JP = 0
NOTO_FACE_TC = 3

# The npm package names its font file by the file's SHA-256; the file is
# checked against it since it comes from the network. scripts/install-deps
# reads this line to check what it fetches.
DROID_SHA256 = "9dedfe943434b0c1c69af3c64930ea43797584f7c25bfe1bafe167c5b9ed0909"

# (output file, family name, units per em, hhea ascent, descent, line gap)
FONTS = [
    ("font0-roboto-regular.ttf", "Roboto", 2048, 1900, -500, 0),
    ("font1-droid-sans-mono.ttf", "Droid Sans Mono", 2048, 1900, -500, 0),
    ("font2-noto-sans-jp-regular.otf", "Noto Sans CJK JP", 1000, 1160, -288, 0),
    ("font3-noto-sans-tc-regular.otf", "Noto Sans CJK TC", 1000, 1160, -288, 0),
]

# Characters both CJK subsets keep besides their ideographs.
FURTHER_CHARACTERS = [
    0x2020, 0x2026, 0x2116, 0x2160, 0x2161, 0x25A0, 0x3000, 0x3001, 0x3002, 0x300C,
    0x300D, 0xFF01, 0xFF05, 0xFF08, 0xFF09, 0xFF0C, 0xFF1A, 0xFF1F, 0xFF5E, 0xFFE5,
]


def fail(text):
    print("make_fonts.py: " + text, file=sys.stderr)
    sys.exit(1)


def ascii_and_kana():
    # Hiragana from U+3042 and katakana up to U+30FC, without the two
    # unassigned code points between them.
    return list(range(0x20, 0x7F)) + list(range(0x3042, 0x3097)) + list(range(0x3099, 0x30FD))


def jis_level1_kanji():
    """The 2,965 kanji of JIS X 0208 level 1 (rows 16 to 47)."""
    chars = []
    for row in range(16, 48):
        for cell in range(1, 95):
            try:
                text = bytes([0xA0 + row, 0xA0 + cell]).decode("euc_jp")
            except UnicodeDecodeError:
                continue
            chars.append(ord(text))
    if len(chars) != 2965:
        fail("JIS X 0208 level 1 has %d characters, expected 2965" % len(chars))
    return chars


def big5_level1():
    """The 5,401 characters of Big5 level 1 (0xA440 to 0xC67E)."""
    chars = []
    for lead in range(0xA4, 0xC7):
        for trail in list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF)):
            code = (lead << 8) | trail
            if code < 0xA440 or code > 0xC67E:
                continue
            try:
                text = bytes([lead, trail]).decode("big5")
            except UnicodeDecodeError:
                continue
            chars.append(ord(text))
    if len(chars) != 5401:
        fail("Big5 level 1 has %d characters, expected 5401" % len(chars))
    return chars


def sha256_of(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def write_atomically(path, write):
    tmp = path + ".tmp"
    write(tmp)
    os.replace(tmp, path)


def make_roboto(out):
    write_atomically(out, lambda tmp: shutil.copyfile(ROBOTO, tmp))


def make_droid(src, out):
    if not os.path.isfile(src):
        fail("missing " + src + ": run scripts/install-deps")
    if sha256_of(src) != DROID_SHA256:
        fail(src + " does not have the expected SHA-256: run scripts/install-deps")
    font = TTFont(src, recalcTimestamp=False)
    font["hhea"].ascent = 1900
    font["hhea"].descent = -500
    write_atomically(out, font.save)


def make_noto_subset(face, ideographs, out):
    options = subset.Options()
    options.font_number = face
    # Keep the outlines' hints out: labels are rasterized unhinted.
    options.hinting = False
    options.recalc_timestamp = False
    font = subset.load_font(NOTO_CJK, options, dontLoadGlyphNames=True)
    subsetter = subset.Subsetter(options=options)
    unicodes = ascii_and_kana() + FURTHER_CHARACTERS + ideographs
    subsetter.populate(unicodes=unicodes)
    subsetter.subset(font)
    write_atomically(out, lambda tmp: subset.save_font(font, tmp, options))
    font.close()
    return unicodes


def check_font(path, family, upem, ascent, descent, line_gap, required):
    font = TTFont(path)
    name = font["name"].getDebugName(1)
    if name != family:
        fail("%s: family %r, expected %r" % (path, name, family))
    got = (font["head"].unitsPerEm, font["hhea"].ascent, font["hhea"].descent,
           font["hhea"].lineGap)
    want = (upem, ascent, descent, line_gap)
    if got != want:
        fail("%s: units per em and hhea ascent, descent, line gap are %r, expected %r"
             % (path, got, want))
    cmap = font.getBestCmap()
    missing = [c for c in required if c not in cmap]
    if missing:
        fail("%s: %d required characters are not mapped, the first U+%04X"
             % (path, len(missing), missing[0]))
    font.close()


def embed_source_text(paths):
    def asm_string(path):
        return path.replace("\\", "\\\\").replace('"', '\\"')

    lines = [
        "// Made by fonts/make_fonts.py: the built-in font files, embedded.",
        "#include <cstddef>",
        "#include <cstdint>",
        "#include <span>",
        "",
        "#include \"text/truetype.hpp\"",
        "",
        "asm(\".section .rodata.q_builtin_fonts,\\\"a\\\",@progbits\\n\"",
    ]
    for i, path in enumerate(paths):
        lines += [
            "    \".balign 16\\n\"",
            "    \".globl q_builtin_font_%d_begin\\n\"" % i,
            "    \".hidden q_builtin_font_%d_begin\\n\"" % i,
            "    \"q_builtin_font_%d_begin:\\n\"" % i,
            "    \".incbin \\\"%s\\\"\\n\"" % asm_string(asm_string(path)),
            "    \".globl q_builtin_font_%d_end\\n\"" % i,
            "    \".hidden q_builtin_font_%d_end\\n\"" % i,
            "    \"q_builtin_font_%d_end:\\n\"" % i,
        ]
    lines += ["    \".previous\\n\");", "", "extern \"C\" {"]
    for i in range(len(paths)):
        lines.append("extern const unsigned char q_builtin_font_%d_begin[];" % i)
        lines.append("extern const unsigned char q_builtin_font_%d_end[];" % i)
    lines += ["}", "", "namespace q {", "",
              "std::span<const std::uint8_t> builtin_font_file(std::size_t index) {",
              "  switch (index) {"]
    for i in range(len(paths)):
        lines.append("    case %d:" % i)
        lines.append("      return {q_builtin_font_%d_begin, "
                     "static_cast<std::size_t>(q_builtin_font_%d_end - q_builtin_font_%d_begin)};"
                     % (i, i, i))
    lines += ["    default:", "      return {};", "  }", "}", "", "}  // namespace q", ""]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--droid-font", required=True,
                        help="the font file of @expo-google-fonts/droid-sans-mono, fetched by scripts/install-deps")
    parser.add_argument("--out-dir", required=True)
    parser.add_argument("--source", required=True, help="C++ file to write")
    args = parser.parse_args()

    os.makedirs(args.out_dir, exist_ok=True)
    paths = [os.path.abspath(os.path.join(args.out_dir, f[0])) for f in FONTS]

    # Fonts are made beside their final names and take them only once all
    # four pass their checks, so a failed run leaves no output behind.
    made = [path + ".new" for path in paths]
    ascii_chars = list(range(0x20, 0x7F))
    make_roboto(made[0])
    make_droid(args.droid_font, made[1])
    jp = make_noto_subset(NOTO_FACE_JP, jis_level1_kanji(), made[2])
    tc = make_noto_subset(NOTO_FACE_TC, big5_level1(), made[3])
    required = [ascii_chars, ascii_chars, jp, tc]
    for path, wanted, chars in zip(made, FONTS, required):
        check_font(path, *wanted[1:], chars)
    for new, path in zip(made, paths):
        os.replace(new, path)

    text = embed_source_text(paths)
    def write_source(tmp):
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(text)
    write_atomically(args.source, write_source)


if __name__ == "__main__":
    main()
