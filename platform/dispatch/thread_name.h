#pragma once
// Every thread the program starts carries a name, so /proc/<pid>/task/*/comm, a debugger and `top -H`
// say what each one is.
#include <pthread.h>

#include <string>

namespace kestrune {

// Names the calling thread; the kernel keeps 15 characters.
inline void nameThisThread(const std::string& name) {
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

}  // namespace kestrune
