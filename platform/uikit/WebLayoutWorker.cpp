#include "WebLayoutWorker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

struct Queue {
    std::mutex mutex;                              // guards jobs
    std::condition_variable ready;                 // a job was queued
    std::deque<std::function<void()>> jobs;        // waiting, oldest first

    Queue() {
        // Detached: it waits for work for the life of the process, which ends it.
        std::thread([this] { work(); }).detach();
    }
    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                ready.wait(lock, [this] { return !jobs.empty(); });
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
            job = nullptr;   // what the job holds goes here, not on the next caller's thread
        }
    }
};

Queue& queue() {
    static Queue* q = new Queue;   // never destroyed: its thread may be inside a job at exit
    return *q;
}

} // namespace

void WebLayoutWorker::run(std::function<void()> job) {
    if (!job) return;
    Queue& q = queue();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.jobs.push_back(std::move(job));
    }
    q.ready.notify_one();
}
