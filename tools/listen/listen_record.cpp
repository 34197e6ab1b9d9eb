// A sink's monitor recorded through libpulse-simple on a thread of its own,
// each read stamped with the steady clock.
#include "listen.h"
#include "display/display.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <thread>

// 2 ms at 22500 Hz. The read size is also the latency the recording asks of
// the sink, and a null sink renders that far ahead of its own clock, where
// a sound card would still hold it: the smaller, the closer the recording's
// stamps come to when the audio is heard.
static const int READ_FRAMES = 45;
static const double FIRST_AUDIO_LIMIT_S = 30.0;

static const double FIT_WINDOW_S = 2.0;   // the earliest read of each such stretch fits the clock

// A read's frames so far, and its time less those frames at the nominal rate.
struct ListenStamp {
    double frames;
    double offset_s;
};

struct ListenRecorder {
    std::vector<ListenStamp> stamps;
    pa_simple *connection;
    std::thread thread;
    std::atomic<bool> stop;
    std::mutex lock;
    std::condition_variable started;
    bool running;              // the first read has come back
    ListenRecording recording;
};

// A read cannot return before the sink has played what it returns, so the
// earliest "read time less frames so far" in a stretch is the closest bound
// there on when frame 0 left the sink; listen_fit_clock draws a line
// through those bounds.
static void listen_record_run(ListenRecorder *recorder)
{
    ListenRecording *recording = &recorder->recording;
    int16_t buffer[READ_FRAMES * 2];
    size_t frames = 0;
    while (!recorder->stop.load()) {
        int error = 0;
        if (pa_simple_read(recorder->connection, buffer, sizeof buffer, &error) < 0)
            break;
        double now = display_steady_seconds();
        recording->samples.insert(recording->samples.end(), buffer, buffer + READ_FRAMES * 2);
        frames += READ_FRAMES;
        recorder->stamps.push_back({(double)frames, now - (double)frames / recording->rate});
        if (frames == READ_FRAMES) {
            std::lock_guard<std::mutex> hold(recorder->lock);
            recorder->running = true;
            recorder->started.notify_all();
        }
    }
}

ListenRecorder *listen_record_start(const ListenServer &server, const char *sink, int rate, std::string *why)
{
    pa_sample_spec format = {PA_SAMPLE_S16LE, (uint32_t)rate, 2};
    pa_buffer_attr attr = {(uint32_t)-1, (uint32_t)-1, (uint32_t)-1, (uint32_t)-1,
                           (uint32_t)(READ_FRAMES * 2 * sizeof(int16_t))};
    std::string monitor = std::string(sink) + ".monitor";
    int error = 0;
    pa_simple *connection = pa_simple_new(server.address.c_str(), "kivurel-listen", PA_STREAM_RECORD,
                                          monitor.c_str(), "monitor", &format, nullptr, &attr, &error);
    if (!connection) {
        *why = std::string("cannot record ") + monitor + ": " + pa_strerror(error);
        return nullptr;
    }
    ListenRecorder *recorder = new ListenRecorder();
    recorder->connection = connection;
    recorder->recording.rate = rate;
    recorder->thread = std::thread(listen_record_run, recorder);
    std::unique_lock<std::mutex> hold(recorder->lock);
    if (!recorder->started.wait_for(hold, std::chrono::duration<double>(FIRST_AUDIO_LIMIT_S),
                                    [recorder] { return recorder->running; })) {
        hold.unlock();
        listen_record_stop(recorder);
        *why = "no audio from " + monitor;
        return nullptr;
    }
    return recorder;
}

// Least squares through the earliest stamp of each window: offset = a + b x frames.
static void listen_fit_clock(const std::vector<ListenStamp> &stamps, ListenRecording *recording)
{
    std::vector<ListenStamp> earliest;
    double window = FIT_WINDOW_S * recording->rate;
    for (const ListenStamp &stamp : stamps) {
        if (earliest.empty() || stamp.frames >= earliest.back().frames - std::fmod(earliest.back().frames, window) + window)
            earliest.push_back(stamp);
        else if (stamp.offset_s < earliest.back().offset_s)
            earliest.back() = stamp;
    }
    if (earliest.size() > 2)
        earliest.erase(earliest.begin());   // the connection's first reads may come in a burst
    double n = (double)earliest.size(), sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const ListenStamp &e : earliest)
        sx += e.frames, sy += e.offset_s, sxx += e.frames * e.frames, sxy += e.frames * e.offset_s;
    double slope = n > 1 && n * sxx != sx * sx ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0.0;
    recording->start_s = n > 0 ? (sy - slope * sx) / n : 0.0;
    recording->frame_s = 1.0 / recording->rate + slope;
}

double listen_frame_time(const ListenRecording &recording, double frame)
{
    return recording.start_s + frame * recording.frame_s;
}

ListenRecording listen_record_stop(ListenRecorder *recorder)
{
    recorder->stop.store(true);
    recorder->thread.join();   // a read returns within READ_FRAMES
    pa_simple_free(recorder->connection);
    ListenRecording recording = std::move(recorder->recording);
    listen_fit_clock(recorder->stamps, &recording);
    delete recorder;
    return recording;
}
