#pragma once
// Passing a failure up. Every fallible step gives a std::expected; a caller
// that cannot add anything to a failure hands it on unchanged with one of
// these, so the early return is written once, here.
//
//   PDV_TAKE(configuration, read_configuration(row));   // binds the expected
//   PDV_CHECK(store_configuration(state, *configuration));
//
// The enclosing function returns std::expected<T, E> whose E can be made from
// the step's error (usually both are std::string).

#include <expected>
#include <utility>

// Binds `name` to the outcome of `step` and leaves the enclosing function with
// its failure when it has one.
#define PDV_TAKE(name, step) \
  auto name = (step);        \
  if (!name) return std::unexpected(std::move(name.error()))

// Leaves the enclosing function with the failure of `step`, if any; the value
// of a successful step is dropped.
#define PDV_CHECK(step)                                                           \
  do {                                                                            \
    if (auto pdv_check_outcome_ = (step); !pdv_check_outcome_)                    \
      return std::unexpected(std::move(pdv_check_outcome_.error()));              \
  } while (false)
