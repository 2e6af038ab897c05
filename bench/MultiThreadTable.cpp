// SPDX-License-Identifier: GPL-3.0-or-later
// The eight multi-thread tests with the real kernels: four integer, four
// floating-point, each with the scale constant of its own single-thread row.

#include "MultiThreadGroup.h"

namespace bench {

const MtTests& DefaultMtTests() {
  static const MtTests tests = TableRows(Group::kMultiThread);
  return tests;
}

}  // namespace bench
