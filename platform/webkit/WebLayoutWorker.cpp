#include "WebLayoutWorker.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace {

void stopAtExit();

struct Queue {
    std::mutex mutex;                       // guards the fields below
    std::condition_variable ready;          // a job was queued, or the process ends
    std::condition_variable idle;           // the running job ended
    std::deque<std::function<void()>> jobs; // waiting, oldest first
    bool running = false;                   // a job is running
    bool stopped = false;                   // the process is ending: no more jobs

    Queue() {
        // Detached: it waits for work for the life of the process. At exit the job it is in
        // ends before the libraries' objects it uses are destroyed, and no other starts.
        std::thread([this] { work(); }).detach();
        std::atexit(&stopAtExit);
    }
    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // Once the process is ending the thread waits here for good, its own objects
                // kept (they are the process's until it is gone).
                ready.wait(lock, [this] { return !jobs.empty() && !stopped; });
                job = std::move(jobs.front());
                jobs.pop_front();
                running = true;
            }
            job();
            job = nullptr; // what the job holds goes here, not on the next caller's thread
            {
                std::lock_guard<std::mutex> lock(mutex);
                running = false;
            }
            idle.notify_all();
        }
    }
};

Queue& queue() {
    static Queue* q = new Queue; // never destroyed: its thread may be inside a job at exit
    return *q;
}

void stopAtExit() {
    Queue& q = queue();
    std::unique_lock<std::mutex> lock(q.mutex);
    q.stopped = true;
    q.idle.wait(lock, [&] { return !q.running; });
}

} // namespace

void WebLayoutWorker::run(std::function<void()> job) {
    if (!job) return;
    Queue& q = queue();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        if (q.stopped) return;
        q.jobs.push_back(std::move(job));
    }
    q.ready.notify_one();
}
