#pragma once
// The thread that builds and lays out web pages, so that no page, however costly, holds up
// the main run loop: one thread for the process, running its jobs one at a time in the
// order they came. Jobs report back by posting to the main run loop themselves. At exit,
// the job running ends before the process's objects are destroyed, and no other starts.
#include <functional>
#include <memory>

class WebLayoutWorker {
public:
    // Runs job on the worker after the jobs queued before it; the job is destroyed there too.
    static void run(std::function<void()> job);
    // Lets the worker destroy what a document holds, which takes long for a large page.
    template <class T>
    static void dispose(std::shared_ptr<T> object) {
        if (object) run([object = std::move(object)]() mutable { object.reset(); });
    }
};
