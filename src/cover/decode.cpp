/*
 * Turns JPEG bytes into RGBA pixels with a library loaded at run time. DecodeJpeg makes its cheap
 * checks of size and start marker first, so bytes that fail them do not cause a load. It then
 * reads the header, checks the dimensions, and only after that allocates and decodes.
 */
#include "cover/decode.hpp"

#include "cover/image_libraries.hpp"

namespace melko::cover {

bool LooksLikeJpeg(std::string_view bytes) {
  return bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 0xff &&
         static_cast<unsigned char>(bytes[1]) == 0xd8 && static_cast<unsigned char>(bytes[2]) == 0xff;
}

Result<Pixels> DecodeJpeg(std::string_view bytes) {
  if (bytes.size() > kMaxCoverBytes)
    return Error("cover: " + std::to_string(bytes.size()) + " bytes is too large for a cover");
  if (!LooksLikeJpeg(bytes)) return Error("cover: not a JPEG image");
  std::string why;
  const JpegLibrary* jpeg = Jpeg(&why);
  if (jpeg == nullptr) return Error("cover: " + why);
  tjhandle h = jpeg->init_decompress();
  if (h == nullptr) return Error("cover: cannot start the JPEG decoder");
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto size = static_cast<unsigned long>(bytes.size());
  Pixels out;
  int subsampling = 0, colorspace = 0;
  // Failures from here on are collected instead of returned, so that each branch reaches destroy
  // and the handle is released.
  Status status;
  if (jpeg->decompress_header3(h, data, size, &out.width, &out.height, &subsampling, &colorspace) != 0) {
    // The text is copied into the Error while the handle still exists, since it belongs to the
    // decoder.
    status = Error(std::string("cover: damaged JPEG image: ") + jpeg->error_text(h));
  } else if (out.width <= 0 || out.height <= 0 || out.width > kMaxCoverSide || out.height > kMaxCoverSide) {
    status = Error("cover: a picture of " + std::to_string(out.width) + "x" + std::to_string(out.height) +
                   " pixels is too large for a cover");
  } else {
    // The side limits checked above bound this: 4096 x 4096 x 4 is 64 MiB. Rows are packed without
    // padding, which the pitch of 0 below asks for.
    out.rgba.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
    // Damaged data past the header is an error too, not a half-drawn picture.
    if (jpeg->decompress2(h, data, size, out.rgba.data(), out.width, 0, out.height, TJPF_RGBA, TJFLAG_STOPONWARNING) !=
        0)
      status = Error(std::string("cover: damaged JPEG image: ") + jpeg->error_text(h));
  }
  jpeg->destroy(h);
  if (!status) return status.error();
  return out;
}

}  // namespace melko::cover
