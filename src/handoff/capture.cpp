/*
 * Collects two output streams in one list of chunks. The buffers set up no put area, so writes
 * reach Append at once and the order between the two streams survives.
 */
#include "handoff/capture.hpp"

namespace melko::handoff {

Capture::Capture() : out_buf_(*this, 1), err_buf_(*this, 2), out_stream_(&out_buf_), err_stream_(&err_buf_) {}

std::vector<Chunk> Capture::Chunks() { return chunks_; }

void Capture::Append(int fd, const char* s, std::size_t n) {
  if (n == 0) return;
  // Writing "a" and "b" to fd 1 and then "c" to fd 2 leaves two chunks, "ab" and "c".
  if (chunks_.empty() || chunks_.back().fd != fd) chunks_.push_back({fd, {}});
  chunks_.back().bytes.append(s, n);
}

Capture::Buffer::int_type Capture::Buffer::overflow(int_type ch) {
  // An eof argument carries no character; with nothing held back, success is reported.
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  const char c = traits_type::to_char_type(ch);
  owner_.Append(fd_, &c, 1);
  return ch;
}

std::streamsize Capture::Buffer::xsputn(const char* s, std::streamsize n) {
  owner_.Append(fd_, s, static_cast<std::size_t>(n));
  return n;
}

}  // namespace melko::handoff
