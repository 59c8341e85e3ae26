// libturbojpeg and libchafa, loaded on first use. libchafa pulls glib and a few more libraries,
// and neither is needed by the commands a status bar runs every second, so melko links neither:
// they are loaded the first time a cover is decoded or drawn.
#pragma once

#include <chafa.h>
#include <turbojpeg.h>

#include <string>

namespace melko::cover {

// The libturbojpeg entry points the decoder uses.
struct JpegLibrary {
  tjhandle (*init_decompress)();
  int (*decompress_header3)(tjhandle handle, const unsigned char* jpeg, unsigned long size, int* width, int* height,
                            int* subsampling, int* colorspace);
  int (*decompress2)(tjhandle handle, const unsigned char* jpeg, unsigned long size, unsigned char* out, int width,
                     int pitch, int height, int pixel_format, int flags);
  int (*destroy)(tjhandle handle);
  char* (*error_text)(tjhandle handle);
};

// The libchafa (and glib) entry points the renderer uses.
struct ChafaLibrary {
  ChafaSymbolMap* (*symbol_map_new)();
  void (*symbol_map_add_by_tags)(ChafaSymbolMap* map, ChafaSymbolTags tags);
  void (*symbol_map_unref)(ChafaSymbolMap* map);
  ChafaCanvasConfig* (*config_new)();
  void (*config_set_geometry)(ChafaCanvasConfig* config, gint width, gint height);
  void (*config_set_cell_geometry)(ChafaCanvasConfig* config, gint cell_width, gint cell_height);
  void (*config_set_canvas_mode)(ChafaCanvasConfig* config, ChafaCanvasMode mode);
  void (*config_set_pixel_mode)(ChafaCanvasConfig* config, ChafaPixelMode mode);
  void (*config_set_symbol_map)(ChafaCanvasConfig* config, const ChafaSymbolMap* map);
  void (*config_unref)(ChafaCanvasConfig* config);
  ChafaCanvas* (*canvas_new)(const ChafaCanvasConfig* config);
  void (*canvas_draw_all_pixels)(ChafaCanvas* canvas, ChafaPixelType type, const guint8* pixels, gint width,
                                 gint height, gint rowstride);
  GString* (*canvas_print)(ChafaCanvas* canvas, ChafaTermInfo* term_info);
  void (*canvas_unref)(ChafaCanvas* canvas);
  ChafaTermDb* (*term_db_get_default)();
  ChafaTermInfo* (*term_db_get_fallback_info)(ChafaTermDb* db);
  void (*term_info_unref)(ChafaTermInfo* info);
  gchar* (*string_free)(GString* string, gboolean free_segment);
};

// The loaded library, or nullptr with the reason in `error`. Each loads once per process; safe
// from any thread.
const JpegLibrary* Jpeg(std::string* error = nullptr);
const ChafaLibrary* Chafa(std::string* error = nullptr);

}  // namespace melko::cover
