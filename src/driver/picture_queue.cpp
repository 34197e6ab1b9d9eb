// The picture queue: workers claim the files in list order and decode each
// with the lock released; a take waits for its file, or claims and decodes
// it itself when no worker has got to it yet (the serial case included).
#include "driver/picture_queue.h"
#include "display/display_library.h"

#include <SDL_image.h>
#include <SDL_thread.h>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <sched.h>
#include <sys/stat.h>
#include <thread>

enum { MOST_WORKERS = 4 };

struct QueuedPicture {
    std::string path;      // set before the workers start, then only read
    SDL_Surface *surface;  // the rest under queue_lock
    std::string reason;
    bool claimed;          // a thread is decoding it, or has
    bool decoded;
    bool taken;            // the surface belongs to the taker
};

static std::vector<QueuedPicture> queue;  // never resized while workers run
static size_t first_unclaimed;
static bool queue_stopping;
static std::mutex queue_lock;
static std::condition_variable picture_decoded;
// SDL's own threads: SDL keeps per-thread state (its error text) that only
// the threads it makes give back when they end.
static std::vector<SDL_Thread *> queue_workers;

const char *picture_not_a_file(const char *path)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return nullptr;
    if (S_ISDIR(st.st_mode))
        return "a directory, not a picture file";
    if (S_ISFIFO(st.st_mode))
        return "a named pipe, not a picture file";
    return nullptr;
}

// The image loader keeps its error text per thread: the reason is read in
// the thread that loaded.
static SDL_Surface *decode(const char *path, std::string *reason)
{
    if (const char *why = picture_not_a_file(path)) {
        *reason = why;
        return nullptr;
    }
    SDL_Surface *surface = IMG_Load(path);
    if (!surface)
        *reason = IMG_GetError();
    return surface;
}

// Decodes a picture the caller has just claimed, without holding the lock.
static void decode_claimed(std::unique_lock<std::mutex> &hold, QueuedPicture &picture)
{
    hold.unlock();
    std::string reason;
    SDL_Surface *surface = decode(picture.path.c_str(), &reason);
    hold.lock();
    picture.surface = surface;
    picture.reason = reason;
    picture.decoded = true;
    picture_decoded.notify_all();
}

static int queue_worker(void *)
{
    std::unique_lock<std::mutex> hold(queue_lock);
    for (;;) {
        while (first_unclaimed < queue.size() && queue[first_unclaimed].claimed)
            first_unclaimed++;
        if (queue_stopping || first_unclaimed == queue.size())
            return 0;
        QueuedPicture &picture = queue[first_unclaimed];
        picture.claimed = true;
        decode_claimed(hold, picture);
    }
}

// SDL 2 asks, for every error it records, whether to log it (each picture's
// load records one: sdl12-compat asks the new surface for a colour key it
// lacks). SDL 2.32 looks the answer up in its hints, a list without a lock
// that the main thread adds to as it sets the video mode, unless the error
// category has a priority of its own. It gets one here, before any worker:
// the one SDL would look up (SDL_LOGGING is honoured).
static void fix_sdl_error_log_priority(void)
{
    auto get_priority = (int (*)(int))display_sdl2_function("SDL_LogGetPriority");
    auto set_priority = (void (*)(int, int))display_sdl2_function("SDL_LogSetPriority");
    const int SDL2_LOG_CATEGORY_ERROR = 1;
    if (get_priority && set_priority)
        set_priority(SDL2_LOG_CATEGORY_ERROR, get_priority(SDL2_LOG_CATEGORY_ERROR));
}

void picture_queue_start(const std::vector<std::string> &paths, int workers)
{
    picture_queue_stop();
    // SDL works out the CPU's features the first time anything needs them
    // (a new surface does), in place and without a lock; a thread that read
    // them half done while a worker was at it left the audio device with
    // no sample converter ("No conversion from source format to float
    // available"). Worked out here, before any worker.
    SDL_HasSSE2();
    // The image loader fills its table of libpng entry points on the first
    // PNG it meets, without a lock. Filled here, before any worker: each
    // load after that finds it done, and only stores the same init flags
    // back, a race on an unchanged word that nothing can observe.
    IMG_Init(IMG_INIT_PNG);
    fix_sdl_error_log_priority();
    for (const std::string &path : paths)
        queue.push_back(QueuedPicture{path, nullptr, "", false, false, false});
    for (int i = 0; i < workers; i++) {
        SDL_Thread *worker = SDL_CreateThread(queue_worker, nullptr);
        if (!worker)
            break;  // the takes decode what the workers there are leave
        queue_workers.push_back(worker);
    }
}

SDL_Surface *picture_queue_take(const char *path, std::string *reason)
{
    std::unique_lock<std::mutex> hold(queue_lock);
    auto queued = std::find_if(queue.begin(), queue.end(),
                               [path](const QueuedPicture &p) { return !p.taken && p.path == path; });
    if (queued == queue.end()) {
        hold.unlock();
        return decode(path, reason);
    }
    QueuedPicture &picture = *queued;
    picture.taken = true;
    if (!picture.claimed) {
        picture.claimed = true;
        decode_claimed(hold, picture);
    }
    picture_decoded.wait(hold, [&picture] { return picture.decoded; });
    *reason = picture.reason;
    return picture.surface;
}

void picture_queue_stop(void)
{
    {
        std::lock_guard<std::mutex> hold(queue_lock);
        queue_stopping = true;
    }
    for (SDL_Thread *worker : queue_workers)
        SDL_WaitThread(worker, nullptr);
    queue_workers.clear();
    for (QueuedPicture &picture : queue)
        if (picture.decoded && !picture.taken && picture.surface)
            SDL_FreeSurface(picture.surface);
    queue.clear();
    first_unclaimed = 0;
    queue_stopping = false;
}

int picture_queue_cores(void)
{
    cpu_set_t cores;
    int count = 0;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        count = CPU_COUNT(&cores);
    if (count <= 0)
        count = (int)std::thread::hardware_concurrency();
    return std::max(1, count);
}

int picture_queue_workers_wanted(void)
{
    return std::min(picture_queue_cores(), (int)MOST_WORKERS);
}
