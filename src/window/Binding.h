#pragma once
// A two-way binding: a get/set pair onto one field owned elsewhere. Setting goes through the
// owner's single write path; getting reads the owner's current value.
#include <functional>

namespace vantorel {

template <class T>
struct Binding {
  std::function<T()> get;
  std::function<void(T)> set;
};

}  // namespace vantorel
