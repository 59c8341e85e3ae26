// Cover images: small real JPEG files made on first request, served at the addresses the
// records name (<base>/image/<id><size>), and on request a broken or a huge one instead.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

#include "emulator/http.hpp"

namespace melko::emulator {

// What the image addresses answer.
enum class ImageMode {
  kReal,    // a JPEG of the size the address names
  kBroken,  // bytes that are no image, sent as image/jpeg
  kHuge,    // a body of kHugeImageBytes, sent as image/jpeg
};

inline constexpr std::size_t kHugeImageBytes = std::size_t{50} << 20;

// "real", "broken", "huge".
const char* ImageModeName(ImageMode mode);
bool ParseImageMode(const std::string& name, ImageMode& out);

// The path under the base address where image `id` is served: "/image/<id>".
inline constexpr const char* kImagePrefix = "/image/";

class ImageServer {
 public:
  // GET /image/<id>: the id's last digits name its size in pixels (640, 300 or 64; others 640).
  HttpReply Serve(const HttpRequest& request);
  void SetMode(ImageMode mode);
  ImageMode mode() const;

 private:
  mutable std::mutex mu_;
  ImageMode mode_ = ImageMode::kReal;
  std::map<std::string, std::string> made_;  // id -> JPEG bytes
};

// A JPEG of `size` x `size` pixels whose colours follow from `seed`.
std::string MakeCoverJpeg(const std::string& seed, int size);

}  // namespace melko::emulator
