// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quorvane {

// Gives the running QApplication the program's name, version, icon and
// style. Called once, right after the QApplication is made.
void prepareApplication();

}  // namespace quorvane
