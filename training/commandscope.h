// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quorvane {

// Holds a busy flag for the length of a command's handling.
class CommandScope {
public:
    explicit CommandScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~CommandScope() { flag_ = false; }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

private:
    bool& flag_;
};

}  // namespace quorvane
