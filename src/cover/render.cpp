/*
 * Fits a decoded picture into a box of terminal cells and has chafa print it, as text lines or as
 * one graphics sequence. RenderCover first shrinks the box with FitCells and checks the pixel
 * buffer against the picture's size; only then does it ask for chafa and set up a canvas from the
 * modes mapped here. The printed text is split per row for symbols and kept whole for the graphics
 * modes.
 */
#include "cover/render.hpp"

#include <algorithm>

#include "cover/image_libraries.hpp"

namespace melko::cover {
namespace {

ChafaCanvasMode CanvasMode(CoverColors colors) {
  switch (colors) {
    case CoverColors::kNone:
      return CHAFA_CANVAS_MODE_FGBG;
    case CoverColors::kAnsi16:
      return CHAFA_CANVAS_MODE_INDEXED_16;
    case CoverColors::kAnsi256:
      return CHAFA_CANVAS_MODE_INDEXED_240;  // the palette's fixed colours, not the 16 the user themed
    case CoverColors::kTrueColor:
      return CHAFA_CANVAS_MODE_TRUECOLOR;
  }
  return CHAFA_CANVAS_MODE_FGBG;
}

ChafaPixelMode PixelMode(CoverMode mode) {
  switch (mode) {
    case CoverMode::kKitty:
      return CHAFA_PIXEL_MODE_KITTY;
    case CoverMode::kSixel:
      return CHAFA_PIXEL_MODE_SIXELS;
    case CoverMode::kIterm:
      return CHAFA_PIXEL_MODE_ITERM2;
    case CoverMode::kOff:
    case CoverMode::kSymbols:
      break;
  }
  // kOff ends up here too, but RenderCover has refused it before asking for a pixel mode.
  return CHAFA_PIXEL_MODE_SYMBOLS;
}

// A newline ends a line rather than starting another: "a\nb\n" gives two lines, while the empty
// one inside "a\n\nb" is kept.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

}  // namespace

void FitCells(int width, int height, int& columns, int& rows) {
  if (width <= 0 || height <= 0 || columns <= 0 || rows <= 0) {
    columns = rows = 0;
    return;
  }
  // A cell is about twice as high as it is wide: a square picture in N lines takes 2N columns.
  const double aspect = static_cast<double>(width) / static_cast<double>(height) * 2.0;
  // A 300x300 picture has aspect 2. In 40x10 cells the height decides: 20 columns fit, giving
  // 20x10. In 12x10 they do not, so the width decides and the rows become 6.
  const int by_rows = static_cast<int>(rows * aspect + 0.5);
  if (by_rows <= columns) {
    // At least one cell, or a very narrow picture would round to 0 and RenderCover would report no
    // room.
    columns = std::max(1, by_rows);
  } else {
    rows = std::max(1, static_cast<int>(columns / aspect + 0.5));
  }
}

Result<Rendered> RenderCover(const Pixels& pixels, int columns, int rows, const CoverOutput& output) {
  if (output.mode == CoverMode::kOff) return Error("cover: covers are off");
  FitCells(pixels.width, pixels.height, columns, rows);
  // chafa reads the buffer by width and height alone, so a short one has to be refused here. The
  // cast comes first so that the product is computed in size_t, not int.
  if (columns <= 0 || rows <= 0 || pixels.rgba.size() < static_cast<std::size_t>(pixels.width) * pixels.height * 4)
    return Error("cover: no room for the cover");
  std::string why;
  const ChafaLibrary* chafa = Chafa(&why);
  if (chafa == nullptr) return Error("cover: " + why);

  ChafaSymbolMap* symbols = chafa->symbol_map_new();
  // Blocks and halves read as a picture in any font; with no colours the shades carry it.
  chafa->symbol_map_add_by_tags(
      symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_SPACE |
                                            (output.colors == CoverColors::kNone ? CHAFA_SYMBOL_TAG_STIPPLE : 0)));
  ChafaCanvasConfig* config = chafa->config_new();
  chafa->config_set_geometry(config, columns, rows);
  // A cell size of 0x0 becomes 4x8, so chafa never gets an empty cell.
  chafa->config_set_cell_geometry(config, std::clamp(output.cell_width, 4, 64), std::clamp(output.cell_height, 8, 128));
  chafa->config_set_canvas_mode(config, CanvasMode(output.colors));
  chafa->config_set_pixel_mode(config, PixelMode(output.mode));
  chafa->config_set_symbol_map(config, symbols);
  ChafaCanvas* canvas = chafa->canvas_new(config);
  chafa->canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, pixels.rgba.data(), pixels.width, pixels.height,
                                pixels.width * 4);
  ChafaTermInfo* info = chafa->term_db_get_fallback_info(chafa->term_db_get_default());
  GString* printed = chafa->canvas_print(canvas, info);
  // Copied by length before string_free releases chafa's buffer.
  std::string text(printed->str, printed->len);
  chafa->string_free(printed, TRUE);
  chafa->term_info_unref(info);
  // Every early return lies before the first chafa object is made, so this is the one place that
  // has to release them.
  chafa->canvas_unref(canvas);
  chafa->config_unref(config);
  chafa->symbol_map_unref(symbols);

  Rendered out;
  out.columns = columns;
  out.rows = rows;
  if (output.mode == CoverMode::kSymbols) {
    out.lines = SplitLines(text);
    // Pads with empty lines or drops extra ones, so that `lines` matches `rows` exactly.
    out.lines.resize(static_cast<std::size_t>(rows));
  } else {
    out.image = std::move(text);
  }
  return out;
}

}  // namespace melko::cover
