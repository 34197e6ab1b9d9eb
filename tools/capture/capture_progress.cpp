// A progress bar on standard error while frames are rendered: frames done,
// time spent and time left. Shown only on a terminal.
#include "capture.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>

static bool progress_shown;
static int progress_total;                  // frames
static std::chrono::steady_clock::time_point progress_begin, progress_last;

static const int BAR_WIDTH = 30;            // characters
static const double REDRAW_SECONDS = 0.1;

void progress_start(int total_frames)
{
    // With no frames expected nothing is ever drawn, which also keeps progress_draw from dividing
    // by a zero total.
    progress_shown = isatty(STDERR_FILENO) && total_frames > 0;
    progress_total = total_frames;
    progress_begin = std::chrono::steady_clock::now();
    progress_last = progress_begin;
}

static void format_clock(double seconds, char *out, size_t size)
{
    // Rounds to the nearest second, so 59.6 becomes 1:00. Minutes do not roll over into hours:
    // 3725 seconds print as 62:05.
    int whole = seconds > 0.0 ? (int)(seconds + 0.5) : 0;
    snprintf(out, size, "%d:%02d", whole / 60, whole % 60);
}

static void progress_draw(int frames_done)
{
    if (frames_done > progress_total)
        frames_done = progress_total;   // the demo's last frame came late
    double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - progress_begin).count();
    double share = (double)frames_done / progress_total;
    // Assumes the remaining frames cost the average so far: 50 of 200 frames in 20 s leave 20 *
    // 150 / 50 = 60 s.
    double left = frames_done > 0 ? spent * (progress_total - frames_done) / frames_done : 0.0;
    char bar[BAR_WIDTH + 1];
    // Truncated, so the bar fills only at the last frame: 199 of 200 gives 29 marks and 99%.
    int filled = (int)(share * BAR_WIDTH);
    for (int i = 0; i < BAR_WIDTH; i++)
        bar[i] = i < filled ? '#' : '-';
    bar[BAR_WIDTH] = '\0';
    char spent_text[16], left_text[16];
    format_clock(spent, spent_text, sizeof spent_text);
    format_clock(left, left_text, sizeof left_text);
    // The carriage return redraws over the same line; the final space wipes a character left over
    // when the text shrinks by one.
    fprintf(stderr, "\r[%s] %3d%%  frame %d/%d  %s elapsed  %s left ", bar, (int)(share * 100.0),
            frames_done, progress_total, spent_text, left_text);
    fflush(stderr);
}

void progress_update(int frames_done)
{
    if (!progress_shown)
        return;
    auto now = std::chrono::steady_clock::now();
    // A skipped update leaves progress_last alone, so the interval runs from the last drawn bar.
    if (std::chrono::duration<double>(now - progress_last).count() < REDRAW_SECONDS)
        return;
    progress_last = now;
    progress_draw(frames_done);
}

void progress_finish(bool completed)
{
    if (!progress_shown)
        return;
    // The last update may have been skipped as too early, so a completed run draws its full bar
    // here.
    if (completed)
        progress_draw(progress_total);
    fputc('\n', stderr);
    progress_shown = false;
}
