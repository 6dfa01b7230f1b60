#pragma once

// Drawer tests: the operator instances by number for comparing against the templates.
#include <utility>

#include "draw/MColor.h"
#include "raster/MColorOperators.h"

namespace mdtest {

// Calls body(MColorOpT<Op>{color}) for the operator numbered op (1 to 16).
template <class Body, int... I>
void ForOperatorImpl(int op, MColor color, Body&& body, std::integer_sequence<int, I...>) {
  ((op == I + 1 ? (body(MColorOpT<static_cast<MColorOp::Enum>(I + 1)>{color}), 0) : 0), ...);
}
template <class Body>
void ForOperator(int op, MColor color, Body&& body) {
  ForOperatorImpl(op, color, body, std::make_integer_sequence<int, 16>());
}

}  // namespace mdtest
