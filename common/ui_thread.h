#pragma once
// Running work on the UI thread. Worker threads never touch lists or windows: they hand a
// closure here. The window implements this with queued (and blocking-queued) invocations; the
// command line and tests use QueuedUiThread, or InlineUiThread where no thread is involved.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace korvane {

class UiThread {
 public:
  virtual ~UiThread() = default;
  // Runs fn on the UI thread later; returns at once.
  virtual void Post(std::function<void()> fn) = 0;
  // Runs fn on the UI thread and returns when it has run (at once when called on that thread).
  virtual void Invoke(std::function<void()> fn) = 0;
};

// Runs everything at once on the caller's thread, one closure at a time.
class InlineUiThread : public UiThread {
 public:
  void Post(std::function<void()> fn) override { Invoke(std::move(fn)); }
  void Invoke(std::function<void()> fn) override {
    std::lock_guard lock(mutex_);
    fn();
  }

 private:
  std::recursive_mutex mutex_;
};

// A queue drained by the thread that constructed it (the "UI thread"), through RunPending or
// RunUntil.
class QueuedUiThread : public UiThread {
 public:
  QueuedUiThread() : owner_(std::this_thread::get_id()) {}

  void Post(std::function<void()> fn) override {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(fn));
    }
    cv_.notify_all();
  }

  void Invoke(std::function<void()> fn) override {
    if (std::this_thread::get_id() == owner_) {
      fn();
      return;
    }
    auto done = std::make_shared<bool>(false);
    auto doneMutex = std::make_shared<std::mutex>();
    auto doneCv = std::make_shared<std::condition_variable>();
    Post([fn = std::move(fn), done, doneMutex, doneCv] {
      fn();
      {
        std::lock_guard lock(*doneMutex);
        *done = true;
      }
      doneCv->notify_all();
    });
    std::unique_lock lock(*doneMutex);
    doneCv->wait(lock, [&] { return *done; });
  }

  // Runs what is queued now; returns how many closures ran.
  int RunPending() {
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard lock(mutex_);
      batch.swap(queue_);
    }
    for (auto& fn : batch) fn();
    return static_cast<int>(batch.size());
  }

  // Runs closures as they arrive until done() holds (checked after each closure) or the
  // timeout passes; true when done() held.
  template <class Pred, class Duration>
  bool RunUntil(Pred done, Duration timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      std::function<void()> fn;
      {
        std::unique_lock lock(mutex_);
        if (!cv_.wait_until(lock, deadline, [&] { return !queue_.empty(); })) return done();
        fn = std::move(queue_.front());
        queue_.pop_front();
      }
      fn();
    }
    return true;
  }

 private:
  std::thread::id owner_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace korvane
