/*
 * Answers requests for cover pictures, drawing each one from its id instead of reading files.
 * Serve checks the method and path, then lets the current mode choose between fixed bad bytes, an
 * oversized body and a real JPEG. Real pictures come from MakeCoverJpeg and are kept in a map by
 * full id, size digits included. One mutex guards both the mode and that map, so the mode can be
 * changed while requests are being served.
 */
#include "emulator/images.hpp"

#include <turbojpeg.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace melko::emulator {
namespace {

constexpr int kSizes[] = {640, 300, 64};

// The size an id names by its last digits.
int SizeOf(const std::string& id) {
  for (int size : kSizes) {
    const std::string digits = std::to_string(size);
    // The id must be longer than the digits, so something is left as a seed: "abc64" gives 64,
    // while a bare "300" falls back to 640.
    if (id.size() > digits.size() && id.compare(id.size() - digits.size(), digits.size(), digits) == 0) return size;
  }
  return 640;
}

HttpReply ImageReply(std::string bytes) {
  HttpReply reply;
  reply.status = 200;
  reply.body = std::move(bytes);
  reply.content_type = "image/jpeg";
  return reply;
}

}  // namespace

const char* ImageModeName(ImageMode mode) {
  switch (mode) {
    case ImageMode::kBroken:
      return "broken";
    case ImageMode::kHuge:
      return "huge";
    case ImageMode::kReal:
      break;
  }
  return "real";
}

bool ParseImageMode(const std::string& name, ImageMode& out) {
  // Names are compared through ImageModeName, so the spelling lives in one place; a new mode has
  // to join this list too. `out` is left alone when nothing matches.
  for (ImageMode mode : {ImageMode::kReal, ImageMode::kBroken, ImageMode::kHuge}) {
    if (name == ImageModeName(mode)) {
      out = mode;
      return true;
    }
  }
  return false;
}

std::string MakeCoverJpeg(const std::string& seed, int size) {
  // The same seed gives the same colours within one run; std::hash may differ between standard
  // libraries, so exact pixels should not be relied on.
  const std::uint64_t h = std::hash<std::string>{}(seed);
  const int r0 = static_cast<int>(h & 0xff), g0 = static_cast<int>((h >> 8) & 0xff),
            b0 = static_cast<int>((h >> 16) & 0xff);
  std::vector<unsigned char> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 3);
  // A diagonal blend from the seed's colour to its opposite, with a disc in the middle: a picture
  // with shapes and colours, so that a rendering of it is more than one flat colour.
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // t stays below 255: at size 64 the far corner gives 126 * 255 / 128 = 251.
      const int t = (x + y) * 255 / (2 * size);
      const int dx = x - size / 2, dy = y - size / 2;
      const bool disc = dx * dx + dy * dy < size * size / 10;
      unsigned char* p =
          &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 3];
      p[0] = static_cast<unsigned char>(disc ? 255 - r0 : (r0 * (255 - t) + (255 - r0) * t) / 255);
      p[1] = static_cast<unsigned char>(disc ? 255 - g0 : (g0 * (255 - t) + (255 - g0) * t) / 255);
      p[2] = static_cast<unsigned char>(disc ? 255 - b0 : (b0 * (255 - t) + (255 - b0) * t) / 255);
    }
  }
  tjhandle handle = tjInitCompress();
  if (handle == nullptr) return {};
  unsigned char* jpeg = nullptr;
  unsigned long length = 0;
  std::string out;
  // A null buffer lets TurboJPEG allocate the output, which is why tjFree must follow. On failure
  // `out` stays empty.
  if (tjCompress2(handle, pixels.data(), size, 0, size, TJPF_RGB, &jpeg, &length, TJSAMP_420, 85, 0) == 0)
    out.assign(reinterpret_cast<const char*>(jpeg), length);
  tjFree(jpeg);
  tjDestroy(handle);
  return out;
}

HttpReply ImageServer::Serve(const HttpRequest& request) {
  if (request.method != "GET") return EmptyReply(405);
  // The path has to start with kImagePrefix; substr throws when the path is shorter than the
  // prefix.
  const std::string id = request.path.substr(std::string(kImagePrefix).size());
  if (id.empty() || id.find('/') != std::string::npos) return EmptyReply(404);
  std::lock_guard lock(mu_);
  switch (mode_) {
    case ImageMode::kBroken:
      return ImageReply("\xff\xd8\xff\xe0 this is not a picture, only its first bytes look like one");
    case ImageMode::kHuge: {
      // A JPEG start, then filler: big enough that a careful client stops reading long before the end.
      std::string huge(kHugeImageBytes, '\0');
      huge.replace(0, 4, "\xff\xd8\xff\xe0");
      return ImageReply(std::move(huge));
    }
    case ImageMode::kReal:
      break;
  }
  auto it = made_.find(id);
  // The seed is the id without its size digits, so "abc300" and "abc64" show the same cover. The
  // lock is held meanwhile, so simultaneous requests draw it once.
  if (it == made_.end())
    it =
        made_.emplace(id, MakeCoverJpeg(id.substr(0, id.size() - std::to_string(SizeOf(id)).size()), SizeOf(id))).first;
  if (it->second.empty()) return EmptyReply(500);
  return ImageReply(it->second);
}

void ImageServer::SetMode(ImageMode mode) {
  std::lock_guard lock(mu_);
  mode_ = mode;
}

ImageMode ImageServer::mode() const {
  std::lock_guard lock(mu_);
  return mode_;
}

}  // namespace melko::emulator
