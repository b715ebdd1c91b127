#include "platform/queue_dispatcher.h"

namespace pavorik {

struct QueueDispatcher::Completion {
  bool finished = false;  // fn ran (or threw)
  bool dropped = false;   // fn will never run
};

QueueDispatcher::QueueDispatcher() : owner_(std::this_thread::get_id()) {}

QueueDispatcher::~QueueDispatcher() { Shutdown(); }

bool QueueDispatcher::Invoke(std::function<void()> fn) {
  if (IsOwnerThread()) {
    fn();
    return true;
  }
  auto completion = std::make_shared<Completion>();
  {
    std::lock_guard lock(mutex_);
    if (shut_down_) return false;
    queue_.push_back(Item{std::move(fn), completion});
  }
  changed_.notify_all();
  Wake();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return completion->finished || completion->dropped; });
  return completion->finished;
}

void QueueDispatcher::Post(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    if (shut_down_) return;
    queue_.push_back(Item{std::move(fn), nullptr});
  }
  changed_.notify_all();
  Wake();
}

void QueueDispatcher::ProcessPending() {
  std::deque<Item> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(queue_);
  }
  auto finish = [this](Item& item) {
    std::lock_guard lock(mutex_);
    if (item.completion) item.completion->finished = true;
    changed_.notify_all();
  };
  while (!batch.empty()) {
    Item item = std::move(batch.front());
    batch.pop_front();
    try {
      item.fn();
    } catch (...) {
      // The waiter is released and the rest of the batch keeps its place in front;
      // the exception travels on to the owner's handler.
      finish(item);
      std::lock_guard lock(mutex_);
      queue_.insert(queue_.begin(), std::make_move_iterator(batch.begin()),
                    std::make_move_iterator(batch.end()));
      throw;
    }
    finish(item);
  }
}

void QueueDispatcher::WaitForWork(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return !queue_.empty() || shut_down_; });
}

void QueueDispatcher::Sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

bool QueueDispatcher::IsOwnerThread() const { return std::this_thread::get_id() == owner_; }

void QueueDispatcher::Shutdown() {
  std::lock_guard lock(mutex_);
  shut_down_ = true;
  for (Item& item : queue_) {
    if (item.completion) item.completion->dropped = true;
  }
  queue_.clear();
  changed_.notify_all();
}

std::size_t QueueDispatcher::PendingCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace pavorik
