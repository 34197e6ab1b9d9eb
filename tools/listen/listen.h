// Hearing the demo as a listener does: a private PulseAudio server whose
// null sinks stand for the speakers, their monitors recorded, and what was
// heard compared with the track as the sound layer mixes it offline.
// Shared by the listening test and the benchmark's listening run.
#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// A PulseAudio server of our own on a private socket, with one null sink per
// name at the demo's mixing rate (no resampling: what a client plays reaches
// the monitor sample for sample).
struct ListenServer {
    pid_t pid;
    std::string dir;      // holds the socket and the server's log
    std::string address;  // for PULSE_SERVER: "unix:DIR/native"
};

// Starts the server (as root in system mode, else as the user) and waits
// until it answers. Returns false with the reason (for a skip) when it
// cannot start.
bool listen_server_start(ListenServer *server, const std::vector<std::string> &sinks, std::string *why);
void listen_server_stop(ListenServer *server);

// A sink's monitor recorded on a thread of its own. Frame i of `samples`
// (stereo, interleaved) left the sink at `start_s` + i x `frame_s`, on the
// steady clock in seconds: the sink's clock runs a little off the system's
// (tens of parts per million, milliseconds over the whole demo), so its
// pace is measured rather than taken as 1 / rate.
struct ListenRecording {
    std::vector<int16_t> samples;
    double start_s;
    double frame_s;
    int rate;
};
double listen_frame_time(const ListenRecording &recording, double frame);
struct ListenRecorder;   // opaque: the thread and its connection

// Starts recording `sink`'s monitor and returns once the first audio has
// arrived; null with the reason when it cannot.
ListenRecorder *listen_record_start(const ListenServer &server, const char *sink, int rate, std::string *why);
ListenRecording listen_record_stop(ListenRecorder *recorder);

// The track as the sound layer mixes it offline from the first frame to the
// last, stereo at `rate`. Needs the layer closed (not playing live).
std::vector<int16_t> listen_track(const char *mp3_path, int rate);

// Dropouts: stretches where the recording is digital silence while the
// track goes on (a listener hears a hole or a click). The track is followed
// through the recording every half second, within a few milliseconds of
// where it was (further only after a silence), by the smallest difference.
struct ListenDropouts {
    int count;
    double total_ms;
    double longest_ms;
    double heard_fraction;   // of the checks that found the track where it should be
    double drift_ms;         // largest move of the track between two checks with no silence between
    double first_heard_s;    // steady clock: the track's first sound left the sink
};
ListenDropouts listen_dropouts(const ListenRecording &recording, const std::vector<int16_t> &track,
                               double until_s);

// When the beat flash's rule (the demo's level meter and threshold) is
// crossed from dark to lit in what was heard, in steady-clock seconds.
std::vector<double> listen_heard_crossings(const ListenRecording &recording);

// Flash minus heard: for every lighting of the flash, the time from the
// nearest heard crossing (within `window_s`), in milliseconds.
std::vector<double> listen_flash_offsets_ms(const std::vector<double> &flash_s, const std::vector<double> &heard_s,
                                            double window_s);

// paplay, a plain client, playing `track` (stereo at `rate`) into `sink`,
// asking the server for LISTEN_PLAIN_LATENCY_MS as a music player would:
// the yardstick for dropouts. Returns its process (-1 when the track cannot
// be written); listen_plain_stop ends it.
#define LISTEN_PLAIN_LATENCY_MS "46"
pid_t listen_plain_start(const ListenServer &server, const char *sink, const std::vector<int16_t> &track, int rate);
void listen_plain_stop(pid_t player);

// The demo played in this process to `server`'s `sink`, the sound layer
// being a client of that server (SDL_AUDIODRIVER=pulseaudio asks for it),
// with dummy video unless SDL_VIDEODRIVER names a driver, from start-up
// until it ends or for at most `seconds`, in the current directory. The steady-clock times of the
// gamma calls that lit the flash (0.8 to 1.0) are noted; the flip that
// shows them follows, at the display's next refresh with vertical sync.
struct ListenDemoRun {
    int startup_status;
    int frames;
    double longest_frame_ms;
    std::vector<double> flash_s;
};
ListenDemoRun listen_play_demo(const ListenServer &server, const char *sink, double seconds);
