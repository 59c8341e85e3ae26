/*
 * Keeps the cover on show in step with the one wanted. WantCover records the request and spawns a
 * task that fetches, decodes and draws; the task posts a CoverDrawn, which TakeCover accepts only
 * if it still matches the request. The remaining functions read the environment, and may ask the
 * terminal, to settle how covers are drawn.
 */
#include "tui/cover_view.hpp"

#include "cover/decode.hpp"

namespace melko::tui {

void WantCover(CoverState& state, const std::shared_ptr<Runtime>& runtime, commands::Commands& commands,
               std::optional<CoverWanted> wanted) {
  // Repeated calls with the same request start no second task. This also holds after a failure:
  // the cover is not fetched again until the request changes.
  if (!state.on() || wanted == state.wanted) return;
  // The same picture in another size keeps showing the old drawing until the new one is there.
  if (!wanted || !state.wanted || wanted->url != state.wanted->url) state.drawn.reset();
  state.wanted = wanted;
  if (!wanted) {
    state.note = "No cover";
    return;
  }
  if (!state.drawn) state.note = "Loading cover…";
  // The task works on copies of the request and the output and never touches the state. It holds
  // the commands by reference, so they must outlive it. Earlier tasks are not cancelled; TakeCover
  // drops their results.
  runtime->Spawn([rt = runtime, &ops = commands, want = *wanted, output = state.output] {
    auto bytes = ops.CoverImage(rt->TaskContext(), want.url);
    if (!bytes) {
      rt->Post(CoverDrawn{want, bytes.error()});
      return;
    }
    auto pixels = cover::DecodeJpeg(*bytes);
    if (!pixels) {
      rt->Post(CoverDrawn{want, pixels.error()});
      return;
    }
    rt->Post(CoverDrawn{want, cover::RenderCover(*pixels, want.columns, want.rows, output)});
  });
}

void TakeCover(CoverState& state, const CoverDrawn& drawn) {
  if (!state.wanted || drawn.wanted != *state.wanted) return;  // asked for another since
  if (!drawn.rendered) {
    // This also removes an old drawing kept during a change of size.
    state.drawn.reset();
    state.note = "No cover (" + drawn.rendered.error().message() + ")";
    return;
  }
  state.drawn = std::make_shared<const cover::Rendered>(*drawn.rendered);
  state.note.clear();
}

Result<cover::CoverOutput> CoverOutputFromEnvironment(const Environment& env) {
  bool ok = true;
  const std::string setting = env("MELKO_COVERS").value_or("");
  const auto forced = cover::ParseCoverSetting(setting, ok);
  if (!ok) return Error("MELKO_COVERS: \"" + setting + "\" is none of auto, off, symbols, kitty, sixel, iterm");
  cover::CoverOutput output = cover::DetectCoverOutput(env, forced);
  return output;
}

Result<cover::CoverOutput> CoverOutputAsking(const Environment& env, int in_fd, int out_fd) {
  auto output = CoverOutputFromEnvironment(env);
  if (!output) return output;
  bool ok = true;
  // Parsed again only to learn whether a mode was forced; a word it does not know has already been
  // returned as an error above.
  const auto forced = cover::ParseCoverSetting(env("MELKO_COVERS").value_or(""), ok);
  if (forced || output->mode != cover::CoverMode::kSymbols || output->colors == cover::CoverColors::kNone ||
      !cover::PicturesMayReach(env))
    return output;
  const cover::TerminalAnswers answers = cover::AskTerminal(in_fd, out_fd, std::chrono::milliseconds(200));
  // Nothing was forced if this point is reached, so detection runs afresh with the answers added.
  return cover::DetectCoverOutput(env, std::nullopt, answers.device_attributes, answers.kitty);
}

Result<bool> SmallCoverFromEnvironment(const Environment& env) {
  const std::string setting = env("MELKO_SMALL_COVER").value_or("");
  if (setting.empty() || setting == "auto") return true;
  if (setting == "off") return false;
  return Error("MELKO_SMALL_COVER: \"" + setting + "\" is neither auto nor off");
}

}  // namespace melko::tui
