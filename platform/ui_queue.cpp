#include "platform/ui_queue.h"

#include <future>
#include <memory>

namespace tw {

void UiQueue::push(Task task) {
  std::lock_guard lock(m_);
  if (ended_) return;
  tasks_.push_back(std::move(task));
  if (!scheduled_) scheduled_ = schedule_();
}

void UiQueue::pushAndWait(Task task) {
  // The promise lives only in the queued work: if that work is dropped at
  // the end, the promise goes with it and the wait below ends.
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  push([this, task = std::move(task), done = std::move(done)] {
    run_(task);
    done->set_value();
  });
  finished.wait();
}

bool UiQueue::popFront(Task& task) {
  std::lock_guard lock(m_);
  if (tasks_.empty()) return false;
  task = std::move(tasks_.front());
  tasks_.pop_front();
  return true;
}

bool UiQueue::drainBatch() {
  for (int i = 0; i < kBatch; ++i) {
    Task task;
    {
      std::lock_guard lock(m_);
      if (tasks_.empty()) {
        scheduled_ = false;
        return false;
      }
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    run_(task);
  }
  return true;
}

void UiQueue::finish() {
  Task task;
  for (int round = 0; round < kFinishBound && popFront(task); ++round) run_(task);
  std::deque<Task> dropped;  // destroyed after the lock is given back
  std::lock_guard lock(m_);
  ended_ = true;
  dropped.swap(tasks_);
}

}  // namespace tw
