/*
 * Each call hands the caller a new, independent queue; equal labels do not share a thread.
 */
#include "platform/dispatch/thread_dispatch.h"

#include "platform/dispatch/thread_serial_queue.h"

namespace kestrune {

std::unique_ptr<SerialQueue> ThreadDispatch::makeSerialQueue(std::string label, QualityOfService qos) {
    return std::make_unique<ThreadSerialQueue>(std::move(label), qos);
}

}  // namespace kestrune
