// Decoding pictures ahead: worker threads load a list of picture files with
// IMG_Load in list order, each into a surface of its own, while the main
// thread goes on with start-up; the main thread then takes each surface
// when its turn comes. Nothing but the decoding leaves the main thread.
#pragma once
#include <SDL.h>
#include <string>
#include <vector>

// Sets up the image loader's PNG support on this (the main) thread, then
// starts up to `workers` threads decoding `paths` in order. Where a thread
// cannot be made, fewer run; with none, each take decodes its file itself.
void picture_queue_start(const std::vector<std::string> &paths, int workers);

// The surface decoded from `path` (its first decode not yet taken), waited
// for; decoded here and now when the queue does not hold it. Null when it
// could not be loaded, with the reason in `reason`, as the thread that
// tried saw it.
SDL_Surface *picture_queue_take(const char *path, std::string *reason);

// Stops the workers after the file each is decoding, joins them and frees
// every surface that was not taken.
void picture_queue_stop(void);

// The cores this process may run on (fewer than the machine's under taskset).
int picture_queue_cores(void);

// The worker threads to use: one for each of those cores, at most 4.
int picture_queue_workers_wanted(void);

// Why `path` cannot hold a picture (a directory, or a named pipe that would
// hold the loader for ever), or null.
const char *picture_not_a_file(const char *path);
