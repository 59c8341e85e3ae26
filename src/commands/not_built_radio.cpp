// The radio operations that later versions of melko build.
#include "commands/commands.hpp"

namespace melko::commands {

// Answers the radio operations with the error from NotBuiltYet, given the name of the command or
// the part concerned. The parameters are unnamed because none is read, and no operation here calls
// another.
melko::Status Commands::Radio(gctx::Context&) { return NotBuiltYet("radio"); }
melko::Status Commands::RadioGivenSong(gctx::Context&, const spotify::SimplifiedTrack&, int) {
  return NotBuiltYet("radio");
}
melko::Status Commands::RadioGivenArtist(gctx::Context&, const spotify::SimplifiedArtist&) {
  return NotBuiltYet("radio");
}
melko::Status Commands::RadioGivenList(gctx::Context&, const std::vector<std::string>&, const std::string&) {
  return NotBuiltYet("radio");
}
melko::Status Commands::RadioFromPlaylist(gctx::Context&, const spotify::SimplifiedPlaylist&) {
  return NotBuiltYet("radio");
}
melko::Status Commands::RadioFromAlbum(gctx::Context&, const spotify::SimplifiedAlbum&) {
  return NotBuiltYet("radio");
}
melko::Status Commands::RadioFromSavedTracks(gctx::Context&) { return NotBuiltYet("radio"); }
melko::Status Commands::RefillRadio(gctx::Context&) { return NotBuiltYet("refillradio"); }
melko::Status Commands::ClearRadio(gctx::Context&) { return NotBuiltYet("clearradio"); }
// Both playlist getters fail with the same text, so the message does not tell a lookup from a
// creation.
Result<RadioPlaylist> Commands::GetRadioPlaylist(gctx::Context&, const std::string&) {
  return NotBuiltYet("the radio playlist");
}
Result<RadioPlaylist> Commands::CreateRadioPlaylist(gctx::Context&, const std::string&) {
  return NotBuiltYet("the radio playlist");
}
// The result is an error and not `false`: a caller must check it before reading a value, or it
// would take the song as unseen.
Result<bool> Commands::SongExists(SeenTracks&, const std::string&) { return NotBuiltYet("the radio store"); }

}  // namespace melko::commands
