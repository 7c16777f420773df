// RunState: what a procedure keeps from one call to the next for the whole
// run (the search text and column, a picker's last list), held by the
// session instead of in globals, so that each run, and each test, starts
// afresh.
#pragma once

#include <map>
#include <memory>
#include <typeindex>
#include <typeinfo>

namespace quillon {

class RunState {
 public:
  // The one object of type T of this run, made with T's default
  // constructor on first use. A procedure folder uses a type of its own, so
  // that folders cannot reach each other's state.
  template <typename T>
  T& Get() {
    std::shared_ptr<void>& slot = objects_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

 private:
  std::map<std::type_index, std::shared_ptr<void>> objects_;
};

}  // namespace quillon
