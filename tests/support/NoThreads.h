#pragma once

#if defined(__GLIBC__)
#include <pthread.h>

#include <cstddef>

namespace quill::test {

// For a child forked for the purpose: asks every new thread's stack to be
// larger than any address space, so no thread can start. False where the
// system starts one all the same (the test then has nothing to show).
inline bool forbidNewThreads()
{
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, std::size_t(1) << 62);
    pthread_setattr_default_np(&huge);
    pthread_t probe;
    return pthread_create(&probe, nullptr, [](void*) -> void* { return nullptr; }, nullptr) != 0;
}

} // namespace quill::test
#endif
