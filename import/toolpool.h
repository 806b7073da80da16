// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Worker threads, each with a tool of its own (a mate solver), doing one
// job at a time in the order the jobs came. A job's
// answer comes back through a future, so the caller settles the answers in
// the order it asked, whichever thread did the work.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvane::import {

template <class Tool>
class ToolPool {
public:
    // The tools are made by the caller, so that one that cannot start is
    // said before any work begins.
    explicit ToolPool(std::vector<std::unique_ptr<Tool>> tools) : tools_(std::move(tools))
    {
        for (auto& tool : tools_) threads_.emplace_back([this, t = tool.get()] { work(*t); });
    }
    // Jobs not begun are dropped: their futures report a broken promise.
    ~ToolPool()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            jobs_.clear();
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }
    ToolPool(const ToolPool&) = delete;
    ToolPool& operator=(const ToolPool&) = delete;

    template <class Result>
    std::future<Result> submit(std::function<Result(Tool&)> job)
    {
        auto task = std::make_shared<std::packaged_task<Result(Tool&)>>(std::move(job));
        auto future = task->get_future();
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back([task](Tool& tool) { (*task)(tool); });
        }
        wake_.notify_one();
        return future;
    }
    int size() const { return int(threads_.size()); }

private:
    void work(Tool& tool)
    {
        for (;;) {
            std::function<void(Tool&)> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job(tool);
        }
    }
    std::vector<std::unique_ptr<Tool>> tools_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void(Tool&)>> jobs_;
    bool stopping_ = false;
};

}  // namespace quorvane::import
