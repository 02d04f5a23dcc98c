#pragma once
// Main-thread repeating timers on the Qt event loop. They keep firing while a menu is open, since
// menus run inside the same loop.
#include "core/ports/run_loop.h"

namespace kestrune {

class QtRunLoop : public RunLoop {
public:
    // Call on the main thread; the timer and its invalidation belong to it.
    std::unique_ptr<RepeatingTimer> scheduleRepeating(std::chrono::milliseconds interval,
                                                      std::chrono::milliseconds tolerance,
                                                      std::function<void()> block) override;
};

}  // namespace kestrune
