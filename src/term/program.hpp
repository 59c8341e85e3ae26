// The program: runs a model (Init, Update, View) on a terminal until a quit command.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "term/cmd.hpp"
#include "term/msg.hpp"
#include "term/picture.hpp"
#include "term/terminal.hpp"

namespace melko::term {

// A model is any value with
//   Cmd Init();                                  the first command
//   std::pair<M, Cmd> Update(const Msg&) const;  the next model and a command (or: Cmd Update(const Msg&),
//                                                which changes the model in place)
//   std::string View() const;                    what the screen shows
// and may have
//   std::vector<Picture> Pictures() const;       pictures the terminal draws over the view's blanks
template <class M>
concept Model = requires(M m, const M cm, const Msg& msg) {
  { m.Init() } -> std::convertible_to<Cmd>;
  m.Update(msg);
  { cm.View() } -> std::convertible_to<std::string>;
};

// Settings of a program.
struct ProgramOptions {
  // How long a lone Esc waits for the rest of a sequence before it counts as the Esc key.
  std::chrono::milliseconds escape_timeout{50};
};

// Runs one model in the terminal's alternate screen. The first message Update sees is the window size. Messages (keys,
// window sizes, mouse reports, timer and animation messages, the results of background commands and whatever Send
// delivers) reach Update one at a time on the thread that called Run. Function commands run on tasks of their own; tick
// commands wait in the program's own timer list, so an idle program sleeps until the next timer or key. The screen is
// drawn again only when the view changed, and only the cells that changed are written.
class Program {
 public:
  // A program for `model`.
  template <Model M>
  explicit Program(M model, ProgramOptions options = {})
      : driver_(std::make_unique<ModelDriver<M>>(std::move(model))), options_(options), mailbox_(NewMailbox()) {}
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Runs on the process's terminal until a quit command; the previous screen comes back on every way out.
  // Fails when there is no usable terminal or when the model threw.
  Status Run();
  // Runs on `terminal` (for tests and other backends).
  Status Run(Terminal& terminal);

  // Hands `msg` to the model's Update; safe from any thread, before or while the program runs.
  void Send(Msg msg);
  // Ends the program as the quit command does; safe from any thread.
  void Quit();

  // The model as it stands (after Run: as it was when the program ended), or nullptr when it is not an M.
  template <class M>
  const M* model() const {
    return static_cast<const M*>(driver_->Get(typeid(M)));
  }

 private:
  struct Mailbox;
  struct Driver {
    virtual ~Driver() = default;
    virtual Cmd Init() = 0;
    virtual Cmd Update(const Msg& msg) = 0;
    virtual std::string View() const = 0;
    virtual std::vector<Picture> Pictures() const = 0;
    virtual const void* Get(const std::type_info& type) const = 0;
  };

  template <class M>
  struct ModelDriver final : Driver {
    explicit ModelDriver(M m) : model(std::move(m)) {}
    Cmd Init() override { return model.Init(); }
    Cmd Update(const Msg& msg) override {
      using Result = decltype(model.Update(msg));
      if constexpr (std::is_convertible_v<Result, Cmd>) {
        return model.Update(msg);
      } else {
        auto [next, cmd] = model.Update(msg);
        model = std::move(next);
        return cmd;
      }
    }
    std::string View() const override { return std::string(model.View()); }
    std::vector<Picture> Pictures() const override {
      if constexpr (requires(const M& m) { m.Pictures(); }) {
        return model.Pictures();
      } else {
        return {};
      }
    }
    const void* Get(const std::type_info& type) const override { return type == typeid(M) ? &model : nullptr; }
    M model;
  };

  static std::shared_ptr<Mailbox> NewMailbox();

  std::unique_ptr<Driver> driver_;
  ProgramOptions options_;
  std::shared_ptr<Mailbox> mailbox_;
};

}  // namespace melko::term
