#pragma once
// The UI thread's queue of work, as the desktop shells keep it: tasks run in
// the order they were queued, a bounded batch per turn of the event loop (so
// input and drawing go on between batches), and none once the shell ended.
// The shell supplies how a turn is asked of its event loop and how one task
// runs (its guard against exceptions).
#include <deque>
#include <functional>
#include <mutex>

namespace tw {

class UiQueue {
 public:
  using Task = std::function<void()>;
  // schedule asks the event loop for one drain turn and says whether it
  // could; it is called with the queue's lock held, so it only posts.
  UiQueue(std::function<bool()> schedule, std::function<void(const Task&)> run)
      : schedule_(std::move(schedule)), run_(std::move(run)) {}

  // Queues a task; once ended the task is dropped at once.
  void push(Task task);
  // Queues a task and waits until it ran, or until it was dropped at the
  // end. Never from the UI thread itself.
  void pushAndWait(Task task);
  // One drain turn (UI thread): up to kBatch tasks. True when the turn must
  // come again; false when the queue ran empty (the next push schedules).
  bool drainBatch();
  // After the event loop (UI thread): runs what is queued, and what that
  // queues, up to a bound; then ends, dropping what is left and whatever
  // comes later, which also releases the threads waiting for such work.
  void finish();

  static constexpr int kBatch = 64;
  static constexpr int kFinishBound = 1000;

 private:
  bool popFront(Task& task);

  const std::function<bool()> schedule_;
  const std::function<void(const Task&)> run_;
  std::mutex m_;
  std::deque<Task> tasks_;
  bool scheduled_ = false;
  bool ended_ = false;
};

}  // namespace tw
