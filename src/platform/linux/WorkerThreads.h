#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tavi {

// Plain threads taking work from one queue, started as the work needs them, up to `most`. Not
// QThreads: each of those needs a descriptor for its event loop, and Qt ends the process when it
// finds none; a plain thread needs none, and one that cannot start costs only its work.
class WorkerThreads {
public:
    explicit WorkerThreads(int most) : most_(most) {}
    // Finishes the queued work, then joins the threads.
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // False, with nothing queued, when no thread runs and none could be started.
    bool run(std::function<void()> work);

private:
    void serve();

    const std::size_t most_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace tavi
