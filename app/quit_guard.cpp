#include "app/quit_guard.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/dispatch/thread_name.h"
#include "platform/sources/deadline_source.h"

namespace kestrune {

namespace {

[[noreturn]] void endNow(int status) {
    // Only our own streams: flushing every stream would wait on the lock of the one a stuck read holds.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

}  // namespace

void QuitGuard::quit(int status) {
    status_ = status;
    std::thread([status] {
        nameThisThread("kestrune.quit");
        std::this_thread::sleep_for(bound);
        endNow(status);
    }).detach();
}

QuitGuard::~QuitGuard() {
    if (status_ && DeadlineSource::stuckReaders() > 0) endNow(*status_);
}

}  // namespace kestrune
