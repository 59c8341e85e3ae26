// Standard output and standard error of a run made for someone else, kept in the order the run
// wrote them, so the shell can replay them as the run would have printed them itself.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "handoff/wire.hpp"

namespace melko::handoff {

class Capture {
 public:
  Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::ostream& out() { return out_stream_; }
  std::ostream& err() { return err_stream_; }
  // What was written so far, neighbouring writes to one stream joined.
  std::vector<Chunk> Chunks();

 private:
  class Buffer : public std::streambuf {
   public:
    Buffer(Capture& owner, int fd) : owner_(owner), fd_(fd) {}

   protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

   private:
    Capture& owner_;
    int fd_;
  };

  void Append(int fd, const char* s, std::size_t n);

  std::vector<Chunk> chunks_;
  Buffer out_buf_;
  Buffer err_buf_;
  std::ostream out_stream_;
  std::ostream err_stream_;
};

}  // namespace melko::handoff
