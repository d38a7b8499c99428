#pragma once

// Ends the test program, naming what froze, when the message thread has not come back within a
// time limit: a message that posts itself again for ever keeps the framework's dispatch loop
// busy, so the test would otherwise only run into the suite's time limit, saying nothing.

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace TestSupport
{
class FreezeWatchdog
{
public:
    FreezeWatchdog (std::string whatRuns, std::chrono::seconds limit = std::chrono::seconds (15))
        : watcher ([this, whatRuns = std::move (whatRuns), limit]
                   {
                       std::unique_lock lock (mutex);
                       if (! ended.wait_for (lock, limit, [this] { return done; }))
                       {
                           std::cerr << "frozen for " << limit.count() << " s: " << whatRuns << std::endl;
                           std::abort();
                       }
                   })
    {
    }

    ~FreezeWatchdog()
    {
        {
            const std::lock_guard lock (mutex);
            done = true;
        }
        ended.notify_one();
        watcher.join();
    }

private:
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread watcher;
};
} // namespace TestSupport
