// Entries of a list: any value with a title, a description and a text that the filter matches against.
#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

namespace melko::term {

// What a list needs of its entries.
template <class T>
concept ListEntry = requires(const T& t) {
  { t.Title() } -> std::convertible_to<std::string>;
  { t.Description() } -> std::convertible_to<std::string>;
  { t.FilterValue() } -> std::convertible_to<std::string>;
};

// One entry of a list, holding a value of any ListEntry type. Entries are immutable and share their value,
// so lists of them copy cheaply.
class Item {
 public:
  // Wraps `value`.
  template <ListEntry T>
  Item(T value)  // NOLINT(google-explicit-constructor): lists are filled from plain values
      : self_(std::make_shared<const Model<T>>(std::move(value))) {}

  // The first line drawn.
  std::string Title() const { return self_->Title(); }
  // The second line drawn.
  std::string Description() const { return self_->Description(); }
  // The text the filter matches against.
  std::string FilterValue() const { return self_->FilterValue(); }

  // The wrapped value if it is a T, else nullptr.
  template <class T>
  const T* As() const {
    if (self_->Type() != typeid(T)) return nullptr;
    return &static_cast<const Model<T>*>(self_.get())->value;
  }

 private:
  struct Concept {
    virtual ~Concept() = default;
    virtual std::string Title() const = 0;
    virtual std::string Description() const = 0;
    virtual std::string FilterValue() const = 0;
    virtual const std::type_info& Type() const = 0;
  };
  template <class T>
  struct Model final : Concept {
    explicit Model(T v) : value(std::move(v)) {}
    std::string Title() const override { return value.Title(); }
    std::string Description() const override { return value.Description(); }
    std::string FilterValue() const override { return value.FilterValue(); }
    const std::type_info& Type() const override { return typeid(T); }
    T value;
  };
  std::shared_ptr<const Concept> self_;
};

// A ready-made entry: a title and a description; the filter matches the title.
struct BasicItem {
  std::string title;        // first line
  std::string description;  // second line

  // The title.
  std::string Title() const { return title; }
  // The description.
  std::string Description() const { return description; }
  // The title.
  std::string FilterValue() const { return title; }
};

}  // namespace melko::term
