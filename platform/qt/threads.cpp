// Threads on pthreads, so that the program's stack size is honoured. Thread
// ids are small numbers of our own that map to the pthread handles.
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <map>
#include <memory>
#include <mutex>

#include "platform/doscalls.h"

namespace {

struct ThreadTable {
    std::mutex mutex;
    std::map<TID, pthread_t> running;
    TID nextId = 2;  // 1 stands for the main thread
};

ThreadTable& table() {
    static ThreadTable* t = new ThreadTable;
    return *t;
}

struct StartRecord {
    PFNTHREAD fn;
    void* arg;
};

void* threadMain(void* p) {
    const StartRecord start = *static_cast<StartRecord*>(p);
    delete static_cast<StartRecord*>(p);
    start.fn(start.arg);
    return nullptr;
}

size_t stackBytes(ULONG requested) {
    size_t minimum = PTHREAD_STACK_MIN;
#ifdef _SC_THREAD_STACK_MIN
    const long systemMinimum = sysconf(_SC_THREAD_STACK_MIN);
    if (systemMinimum > 0 && size_t(systemMinimum) > minimum) minimum = size_t(systemMinimum);
#endif
    long page = sysconf(_SC_PAGESIZE);
    if (page <= 0) page = 4096;
    const size_t size = requested > minimum ? size_t{requested} : minimum;
    return (size + size_t(page) - 1) / size_t(page) * size_t(page);
}

APIRET fromErrno(int error) {
    return error == EINVAL ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY;
}

}  // namespace

APIRET DosCreateThread(TID* ptid, PFNTHREAD fn, void* arg, ULONG flags, ULONG stackSize) {
    if (!ptid || !fn || (flags & CREATE_SUSPENDED)) return ERROR_INVALID_PARAMETER;
    pthread_attr_t attr;
    if (int error = pthread_attr_init(&attr)) return fromErrno(error);
    int error = pthread_attr_setstacksize(&attr, stackBytes(stackSize));
    auto start = std::make_unique<StartRecord>(StartRecord{fn, arg});
    pthread_t thread;
    // The table is locked across the start so that the id is known before
    // anyone could ask for the thread.
    ThreadTable& t = table();
    std::lock_guard guard(t.mutex);
    if (!error) error = pthread_create(&thread, &attr, threadMain, start.get());
    pthread_attr_destroy(&attr);
    if (error) return fromErrno(error);
    start.release();
    const TID id = t.nextId++;
    t.running.emplace(id, thread);
    *ptid = id;
    return NO_ERROR;
}

APIRET DosWaitThread(TID* ptid, ULONG option) {
    if (!ptid || option != DCWW_WAIT) return ERROR_INVALID_PARAMETER;
    pthread_t thread;
    {
        ThreadTable& t = table();
        std::lock_guard guard(t.mutex);
        auto it = t.running.find(*ptid);
        if (it == t.running.end() || pthread_equal(it->second, pthread_self()))
            return ERROR_INVALID_THREADID;
        thread = it->second;
        t.running.erase(it);
    }
    pthread_join(thread, nullptr);
    return NO_ERROR;
}
