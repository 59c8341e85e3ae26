// `melko mpris`: the desktop bridge. Media keys, playerctl and the desktop's media widgets
// reach Spotify through the same Commands operations as the shell commands.
#include <cmath>
#include <mutex>

#include "base/escape.hpp"
#include "cmd/command.hpp"
#include "commands/now_template.hpp"
#include "gctx/log.hpp"
#include "mpris/player.hpp"

namespace melko::cmd {
namespace {

mpris::PlayerState ToPlayerState(const commands::NowState& now) {
  mpris::PlayerState s;
  s.has_item = now.has_item;
  s.is_playing = now.is_playing;
  s.id = now.id;
  s.kind = now.is_episode ? "episode" : "track";
  s.title = now.title;
  s.artists = now.artists;
  s.album = now.album;
  s.url = now.link;
  s.art_url = now.art_url;
  s.length_us = now.duration_ms * 1000;
  s.position_us = now.progress_ms * 1000;
  s.volume = now.volume.value_or(0) / 100.0;
  s.shuffle = now.shuffle;
  s.repeat = now.repeat;
  return s;
}

// The text of a notification without a chosen format: the artists, then the album.
std::string DefaultNoticeBody(const commands::NowState& now) {
  std::string artists;
  for (const std::string& a : now.artists) artists += (artists.empty() ? "" : ", ") + a;
  if (now.album.empty()) return artists;
  return artists.empty() ? now.album : artists + "\n" + now.album;
}

// melko's side of the bridge. The bridge calls it from two threads (controls and polls),
// so one lock keeps the Web API requests one at a time.
class CommandsPlayer final : public mpris::Player {
 public:
  CommandsPlayer(commands::Commands& commands, gctx::Context& ctx, std::optional<commands::NowTemplate> notice_format)
      : c_(commands), ctx_(ctx), notice_format_(std::move(notice_format)) {}

  bool Poll(bool fresh, mpris::PlayerState& out, std::string& error) override {
    std::lock_guard lock(mu_);
    auto now = c_.CurrentState(ctx_, fresh);
    if (!now) return Failed(now.error(), error);
    last_ = *now;
    out = ToPlayerState(*now);
    return true;
  }
  mpris::Notice NoticeFor(const mpris::PlayerState& state) override {
    std::lock_guard lock(mu_);
    mpris::Notice notice;
    notice.summary = state.title;
    // The state polled last is the one the bridge asks about.
    const commands::NowState& now = last_;
    // Notification servers read the body as markup: names from the service must stay text.
    notice.body = EscapeMarkup(notice_format_ ? notice_format_->Render(now) : DefaultNoticeBody(now));
    if (!state.art_url.empty()) {
      // From the cover cache, fetched first when it is not there; without it the notice goes alone.
      if (auto file = c_.CoverFile(ctx_, state.art_url)) notice.image_path = *file;
    }
    return notice;
  }
  bool Play(std::string& e) override {
    return Run([&] { return c_.Play(ctx_); }, e);
  }
  bool Pause(std::string& e) override {
    return Run([&] { return c_.Pause(ctx_); }, e);
  }
  bool PlayPause(std::string& e) override {
    return Run([&] { return c_.TogglePlay(ctx_); }, e);
  }
  bool Next(std::string& e) override {
    return Run([&] { return c_.Next(ctx_, 1); }, e);
  }
  bool Previous(std::string& e) override {
    return Run([&] { return c_.Previous(ctx_); }, e);
  }
  bool SetPosition(std::int64_t position_us, std::string& e) override {
    return Run([&] { return c_.SetPosition(ctx_, static_cast<int>(position_us / 1000)); }, e);
  }
  bool SetVolume(double volume, std::string& e) override {
    return Run([&] { return c_.SetVolume(ctx_, static_cast<int>(std::lround(volume * 100))); }, e);
  }
  bool SetShuffle(bool on, std::string& e) override {
    return Run([&] { return c_.SetShuffle(ctx_, on); }, e);
  }
  bool SetRepeat(const std::string& mode, std::string& e) override {
    return Run([&] { return c_.SetRepeat(ctx_, mode); }, e);
  }
  bool OpenUri(const std::string& uri, std::string& e) override {
    return Run([&] { return c_.PlayUrl(ctx_, {uri}); }, e);
  }
  void Log(const std::string& message) override { ctx_.log.Info(message); }

 private:
  static bool Failed(const Error& failure, std::string& error) {
    error = failure.message();
    return false;
  }
  template <class F>
  bool Run(F&& control, std::string& error) {
    std::lock_guard lock(mu_);
    const Status done = control();
    if (!done) return Failed(done.error(), error);
    return true;
  }

  commands::Commands& c_;
  gctx::Context& ctx_;
  const std::optional<commands::NowTemplate> notice_format_;
  commands::NowState last_;
  std::mutex mu_;
};

Status CheckFlags(const FlagValues& flags) {
  if (const auto format = flags.find("notify-format"); format != flags.end()) {
    auto parsed = commands::NowTemplate::Parse(format->second);
    if (!parsed) return parsed.error();
  }
  return {};
}

Status RunBridge(const Invocation& in) {
  // What the helper is started with, when this is melko itself: the same command.
  std::vector<std::string> helper_args;
  if (gctx::GlobalLevel() == gctx::Level::Trace) helper_args.emplace_back("--verbose");
  helper_args.emplace_back("mpris");
  mpris::RunOptions options;
  options.notify = in.Has("notify") || in.Has("notify-format");
  if (options.notify) helper_args.emplace_back("--notify");
  std::optional<commands::NowTemplate> notice_format;
  if (const auto format = in.flags.find("notify-format"); format != in.flags.end()) {
    helper_args.emplace_back("--notify-format");
    helper_args.push_back(format->second);
    auto parsed = commands::NowTemplate::Parse(format->second);
    if (!parsed) return parsed.error();
    notice_format = *parsed;
  }
  helper_args.insert(helper_args.end(), in.args.begin(), in.args.end());
  CommandsPlayer player(in.commands, in.ctx, std::move(notice_format));
  std::string error;
  if (mpris::Serve(player, options, helper_args, error) != 0) return Error(error);
  return {};
}

}  // namespace

CommandEntry MprisCommand() {
  return {
      .use = "mpris",
      .aliases = {},
      .short_help = "Serves media keys, playerctl and desktop widgets over MPRIS",
      .long_help =
          "Owns org.mpris.MediaPlayer2.melko on the session bus until it is stopped, so that media\n"
          "keys, playerctl and the desktop's media widgets control Spotify through melko",
      .rule = ArgRule::Any,
      .kind = Kind::Stderr,
      .handler = RunBridge,
      .flags = {{.name = "notify",
                 .value_name = "",
                 .help = "a desktop notification with the cover each time the track changes"},
                {.name = "notify-format",
                 .value_name = "TEMPLATE",
                 .help = "the notification's text below the title, as nowplaying --format fills it\n"
                         "(default: the artists, then the album)"}},
      .check_flags = CheckFlags,
      .serves_controls = [](const FlagValues&) { return mpris::ServesInProcess(); },
  };
}

}  // namespace melko::cmd
