// Cover images: the records name addresses on the emulator itself, which answer real JPEG
// files of the named size, or a broken or a huge body when told. Profile: personal.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include "emulator/images.hpp"
#include "emulator_client.hpp"

namespace melko::emulator::testing {
namespace {

class EmulatorImages : public EmulatorFixture {
 protected:
  void SetUp() override { Boot(Profile::Personal); }

  // The album's images as the record lists them.
  nlohmann::json AlbumImages() {
    const std::string id = emu().catalogue().albums().front().id;
    const Answer album = Get("albums/" + id);
    EXPECT_EQ(album.status, 200);
    return album.json["images"];
  }
  // The path of an image address on this emulator.
  std::string PathOf(const std::string& url) {
    const std::string base = emu().BaseUrl();
    EXPECT_EQ(url.rfind(base + "/image/", 0), 0u) << url;
    return url.substr(base.size());
  }
};

struct Decoded {
  bool ok = false;
  int width = 0;
  int height = 0;
};

Decoded DecodeHeader(const std::string& bytes) {
  Decoded d;
  tjhandle h = tjInitDecompress();
  int subsampling = 0, colorspace = 0;
  d.ok = tjDecompressHeader3(h, reinterpret_cast<const unsigned char*>(bytes.data()),
                             static_cast<unsigned long>(bytes.size()), &d.width, &d.height, &subsampling,
                             &colorspace) == 0 &&
         d.width > 0 && d.height > 0;  // the header call lets some garbage pass with a size of 0
  tjDestroy(h);
  return d;
}

TEST_F(EmulatorImages, RecordsNameThreeSizesServedAsRealJpegFilesAndLogged) {
  const nlohmann::json images = AlbumImages();
  ASSERT_EQ(images.size(), 3u);
  emu().ClearRequests();
  for (const auto& image : images) {
    const int size = image["width"].get<int>();
    EXPECT_EQ(image["height"].get<int>(), size);
    const Answer got = api().Get(PathOf(image["url"].get<std::string>()));
    ASSERT_EQ(got.status, 200);
    EXPECT_EQ(got.Header("Content-Type"), "image/jpeg");
    const Decoded d = DecodeHeader(got.body);
    EXPECT_TRUE(d.ok) << size;
    EXPECT_EQ(d.width, size);
    EXPECT_EQ(d.height, size);
  }
  // The same address answers the same file.
  EXPECT_EQ(api().Get(PathOf(images[0]["url"])).body, api().Get(PathOf(images[0]["url"])).body);
  const auto log = emu().Requests();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].path.rfind("/image/", 0), 0u);
}

TEST_F(EmulatorImages, ToldToServeBrokenOrHugeBodiesThenRealOnesAgain) {
  const std::string path = PathOf(AlbumImages()[1]["url"].get<std::string>());
  ASSERT_TRUE(emu().ServeImages("broken"));
  const Answer broken = api().Get(path);
  EXPECT_EQ(broken.status, 200);
  EXPECT_FALSE(DecodeHeader(broken.body).ok);

  // Through the admin endpoint, as a separate process would.
  EXPECT_EQ(api().Send("POST", "/_emulator/images", R"({"mode":"huge"})").status, 200);
  EXPECT_EQ(api().Get(path).body.size(), kHugeImageBytes);

  EXPECT_EQ(api().Send("POST", "/_emulator/images", R"({"mode":"gif"})").status, 400);
  EXPECT_FALSE(emu().ServeImages("gif"));
  ASSERT_TRUE(emu().ServeImages("real"));
  EXPECT_EQ(DecodeHeader(api().Get(path).body).width, 300);
}

}  // namespace
}  // namespace melko::emulator::testing
