// Base services: event semaphores, the process-wide critical section, threads
// and the tone generator.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/os2def.h"

#define SEM_INDEFINITE_WAIT (static_cast<ULONG>(-1))
#define SEM_IMMEDIATE_RETURN 0UL
#define DC_SEM_SHARED 0x01

#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_TIMEOUT 640
#define ERROR_ALREADY_POSTED 299
#define ERROR_ALREADY_RESET 300
#define ERROR_SEM_BUSY 301
#define ERROR_INVALID_PARAMETER 87
#define ERROR_TOO_MANY_POSTS 298
#define ERROR_INVALID_THREADID 309
#define ERROR_INVALID_FREQUENCY 395

// An event semaphore keeps a post count: posting raises it and releases every
// waiter, resetting sets it to 0, a wait returns once it is not 0. Only unnamed
// semaphores exist. The count stops at MAX_EVENT_POSTS (ERROR_TOO_MANY_POSTS).
#define MAX_EVENT_POSTS 65535UL
APIRET DosCreateEventSem(PCSZ name, HEV* phev, ULONG attributes, BOOL initiallyPosted);
APIRET DosCloseEventSem(HEV hev);
APIRET DosPostEventSem(HEV hev);
APIRET DosResetEventSem(HEV hev, ULONG* postCount);
APIRET DosWaitEventSem(HEV hev, ULONG timeoutMs);

// The first part of every event semaphore. It is public only so that the query
// below can be inline: the tracer asks once per iterate, and a call there
// would make it save and reload its orbit point around every query.
struct EventSemaphoreHead {
    static constexpr uint32_t LIVE = 0x45564e54;  // "EVNT"
    std::atomic<uint32_t> magic{0};
    std::atomic<ULONG> postCount{0};
};

// One load; no lock is taken, so a handle that never came from
// DosCreateEventSem is not caught (a closed one is).
inline APIRET DosQueryEventSem(HEV hev, ULONG* postCount) {
    const auto* head = reinterpret_cast<const EventSemaphoreHead*>(hev);
    if (!head || head->magic.load(std::memory_order_relaxed) != EventSemaphoreHead::LIVE)
        return ERROR_INVALID_HANDLE;
    if (!postCount) return ERROR_INVALID_PARAMETER;
    *postCount = head->postCount.load(std::memory_order_acquire);
    return NO_ERROR;
}

// One process-wide recursive lock. Waiting threads are served in turn, so a
// thread that leaves and re-enters at once cannot starve the others. Leaving
// a section the thread is not in gives ERROR_INVALID_PARAMETER.
APIRET DosEnterCritSec();
APIRET DosExitCritSec();
// An extension: enters the section only if no thread is in it or waiting
// for it, and says whether it did, so that a thread with other work to do
// can do that instead of waiting. A thread in the section enters again.
BOOL DosTryEnterCritSec();

using TID = ULONG;
using PFNTHREAD = void (*)(void*);
#define CREATE_READY 0
#define CREATE_SUSPENDED 1  // not supported: ERROR_INVALID_PARAMETER

// Starts a thread with the given stack size that runs fn(arg). The size is
// raised to the smallest the system allows and to whole pages.
APIRET DosCreateThread(TID* ptid, PFNTHREAD fn, void* arg, ULONG flags, ULONG stackSize);
// Waits until the thread ends (the platform's DosWaitThread with DCWW_WAIT).
// A thread can be waited for once; after that its id is unknown.
APIRET DosWaitThread(TID* ptid, ULONG option);
#define DCWW_WAIT 0

// Plays a tone of the given frequency (37 to 32767 Hz) and length and returns
// at once; a new tone cuts the one still playing. Safe from any thread.
APIRET DosBeep(ULONG frequencyHz, ULONG durationMs);
