// The authorised Spotify Web API client.
#pragma once

namespace melko::spotify {

class Client {
 public:
  virtual ~Client() = default;
};

}  // namespace melko::spotify
