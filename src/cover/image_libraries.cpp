/*
 * Loads the JPEG and Chafa libraries at run time and hands out tables of their functions. Jpeg and
 * Chafa each run their loader once, keep the outcome in a static, and return either the filled
 * table or nullptr with the kept reason. A loader opens its library and resolves the symbols one
 * by one, and the table is handed out only if all of them were found.
 */
#include "cover/image_libraries.hpp"

#include <dlfcn.h>

#include <mutex>

namespace melko::cover {
namespace {

template <class Library>
struct Loaded {
  // Starts with null pointers and may be partly filled when `ok` is false, so it is to be reached
  // through Take, which checks.
  Library lib{};
  bool ok = false;
  std::string error;
};

// Looks `name` up in `handle` (and the libraries it pulled in, such as glib for chafa).
template <class F>
bool Resolve(void* handle, const char* library, const char* name, F& out, std::string& error) {
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) {
    error = std::string(library) + " has no " + name;
    return false;
  }
  // The type comes from the field in the header and nothing compares it with the library, so the
  // declaration there must match the real signature exactly.
  out = reinterpret_cast<F>(symbol);
  return true;
}

void* Open(const char* soname, const char* package, std::string& error) {
  // Lazy binding, as for a linked program: only the functions called are bound.
  void* handle = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror clears its message when read, so it is called once and kept. It may return null,
    // which must not be appended to a string.
    const char* why = dlerror();
    error = std::string("cannot load ") + soname + " (install the " + package +
            " package): " + (why ? why : "unknown error");
  }
  // The handle is not closed after loading, which keeps the function pointers valid for the rest
  // of the process.
  return handle;
}

Loaded<JpegLibrary> LoadJpeg() {
  Loaded<JpegLibrary> loaded;
  const char* so = "libturbojpeg.so.0";
  void* h = Open(so, "libturbojpeg0", loaded.error);
  if (h == nullptr) return loaded;
  JpegLibrary& l = loaded.lib;
  std::string& e = loaded.error;
  // The chain stops at the first missing symbol, so the error names that one and the pointers
  // after it stay null.
  loaded.ok = Resolve(h, so, "tjInitDecompress", l.init_decompress, e) &&
              Resolve(h, so, "tjDecompressHeader3", l.decompress_header3, e) &&
              Resolve(h, so, "tjDecompress2", l.decompress2, e) && Resolve(h, so, "tjDestroy", l.destroy, e) &&
              Resolve(h, so, "tjGetErrorStr2", l.error_text, e);
  return loaded;
}

Loaded<ChafaLibrary> LoadChafa() {
  Loaded<ChafaLibrary> loaded;
  const char* so = "libchafa.so.0";
  void* h = Open(so, "libchafa0", loaded.error);
  if (h == nullptr) return loaded;
  ChafaLibrary& l = loaded.lib;
  std::string& e = loaded.error;
  // A field added to ChafaLibrary needs its line here as well; without one its pointer stays null
  // although `ok` is true.
  loaded.ok = Resolve(h, so, "chafa_symbol_map_new", l.symbol_map_new, e) &&
              Resolve(h, so, "chafa_symbol_map_add_by_tags", l.symbol_map_add_by_tags, e) &&
              Resolve(h, so, "chafa_symbol_map_unref", l.symbol_map_unref, e) &&
              Resolve(h, so, "chafa_canvas_config_new", l.config_new, e) &&
              Resolve(h, so, "chafa_canvas_config_set_geometry", l.config_set_geometry, e) &&
              Resolve(h, so, "chafa_canvas_config_set_cell_geometry", l.config_set_cell_geometry, e) &&
              Resolve(h, so, "chafa_canvas_config_set_canvas_mode", l.config_set_canvas_mode, e) &&
              Resolve(h, so, "chafa_canvas_config_set_pixel_mode", l.config_set_pixel_mode, e) &&
              Resolve(h, so, "chafa_canvas_config_set_symbol_map", l.config_set_symbol_map, e) &&
              Resolve(h, so, "chafa_canvas_config_unref", l.config_unref, e) &&
              Resolve(h, so, "chafa_canvas_new", l.canvas_new, e) &&
              Resolve(h, so, "chafa_canvas_draw_all_pixels", l.canvas_draw_all_pixels, e) &&
              Resolve(h, so, "chafa_canvas_print", l.canvas_print, e) &&
              Resolve(h, so, "chafa_canvas_unref", l.canvas_unref, e) &&
              Resolve(h, so, "chafa_term_db_get_default", l.term_db_get_default, e) &&
              Resolve(h, so, "chafa_term_db_get_fallback_info", l.term_db_get_fallback_info, e) &&
              Resolve(h, so, "chafa_term_info_unref", l.term_info_unref, e) &&
              Resolve(h, so, "g_string_free", l.string_free, e);
  return loaded;
}

template <class Library>
const Library* Take(const Loaded<Library>& loaded, std::string* error) {
  if (!loaded.ok) {
    // The caller may pass no string when it does not want the reason. On success the string is
    // left untouched.
    if (error != nullptr) *error = loaded.error;
    return nullptr;
  }
  return &loaded.lib;
}

}  // namespace

const JpegLibrary* Jpeg(std::string* error) {
  static std::once_flag once;
  static Loaded<JpegLibrary> loaded;
  // Threads that arrive during the load wait for it to finish. A failed load counts as done and is
  // not tried again, so a package installed meanwhile is picked up only by a new process.
  std::call_once(once, [] { loaded = LoadJpeg(); });
  return Take(loaded, error);
}

const ChafaLibrary* Chafa(std::string* error) {
  static std::once_flag once;
  static Loaded<ChafaLibrary> loaded;
  // Has a flag of its own, so decoding a JPEG does not pull in Chafa and a failure of one library
  // leaves the other usable.
  std::call_once(once, [] { loaded = LoadChafa(); });
  return Take(loaded, error);
}

}  // namespace melko::cover
