// The capture tool: the demo's timeline rendered offline, frame-exact, to a
// video and to stills. Its files share this header.
#pragma once
#include <SDL.h>
#include <cstdint>
#include <string>
#include <vector>

// What the command line asked for.
struct CaptureOptions {
    double fps;                       // frames per second of the timeline
    int width, height;                // video size in pixels
    bool size_given;                  // --size was on the command line
    double from, to;                  // seconds; to < 0: the end of the demo
    std::vector<double> stills;       // seconds
    std::string stills_dir;           // where the stills go
    std::string contact_sheet;        // PNG path, empty for none
    std::string output;               // video path, empty for none
    bool raw_video;                   // the video as raw YUV 4:2:0 frames, no sound
    std::string hashes;               // path for the frames' hashes, empty for none
    std::string raw_sound;            // path for the sound as raw s16le, empty for none
    std::string data_dir;
    double ffmpeg_timeout;            // seconds ffmpeg may take no input and write nothing
};

// Parses the command line. Returns -1 to go on, otherwise the exit status
// (0 after --help, 2 after a usage error, whose message has been written).
int capture_parse_options(int argc, char **argv, CaptureOptions *options);

// An RGB picture, 3 bytes per pixel, rows without padding.
struct CaptureImage {
    int width, height;
    std::vector<uint8_t> rgb;
};

// The surface's pixels as the viewer sees them, scaled to the image's size
// with the aspect kept: nearest neighbour, black bars where the shapes differ.
void capture_scale(SDL_Surface *surface, CaptureImage *image);

// Where the picture goes in a width x height frame: the largest of the
// source's shape that fits, centred; the rest is black bars.
void capture_place_picture(int width, int height, int source_width, int source_height, int *x, int *y,
                           int *picture_width, int *picture_height);

// Writes `image` as an 8-bit RGB PNG, through a temporary file renamed at the
// end. Returns false after writing the reason to standard error.
bool capture_write_png(const CaptureImage &image, const std::string &path);

// The contact sheet: one frame of each scene in a labelled grid.
int capture_sheet_count(void);
double capture_sheet_time(int index);            // seconds
void capture_sheet_add(int index, SDL_Surface *frame);
bool capture_sheet_write(const std::string &path);

// The video: the 16-bit frames and the sound to one ffmpeg, which scales
// the frames as capture_scale does and writes H.264 and AAC into an MP4 as
// the timeline runs. Each returns false after writing the reason to
// standard error, and then has removed its files. `frame` has the size and pixel format of every frame to come.
bool video_open(const CaptureOptions &options, int audio_rate, SDL_Surface *frame);
bool video_add_frame(SDL_Surface *frame);
bool video_add_audio(const int16_t *samples, int frames);   // stereo frames
bool video_finish(void);
void video_abandon(void);

// The ffmpeg child that makes the video, its input the frames on standard
// input and, `with_sound`, the sound on ffmpeg_sound_pipe(). A write or the
// wait at the end gives up when ffmpeg has neither taken input nor changed
// `output` for `timeout` seconds. Each returns false after writing the
// reason to standard error, and then has stopped ffmpeg.
enum { FFMPEG_FRAMES, FFMPEG_SOUND };   // its inputs
std::string ffmpeg_sound_pipe(void);
bool ffmpeg_start(const std::vector<std::string> &args, bool with_sound, const std::string &output,
                  double timeout);
bool ffmpeg_write(int input, const void *data, size_t size);
bool ffmpeg_finish(void);   // after the last write: true once ffmpeg has succeeded
void ffmpeg_stop(void);     // kills it, if it runs

// The record of the stretch (options.hashes, options.raw_sound): each frame's
// hash line and its sound. Each returns false after writing the reason to
// standard error, and then has removed its files. `frame` has the size and
// pixel format of every frame to come; `samples` are the frame's share of
// the sound (stereo frames).
bool record_open(const CaptureOptions &options, SDL_Surface *frame);
bool record_add_frame(double time, SDL_Surface *frame, const int16_t *samples, int frames);
bool record_finish(void);
void record_abandon(void);

// Temporary files: removed at exit, on failure and on SIGINT or SIGTERM
// unless they have been kept. The signal handler also kills the child (at
// most one) on record, with its process group.
void temp_handle_signals(void);
std::string temp_path_for(const std::string &path, const char *role);
void temp_add(const std::string &path);
void temp_keep(const std::string &path);        // renamed to its final name
void temp_remove_all(void);
void temp_add_child(int pid);
void temp_remove_child(int pid);                // it has ended

// Progress on the terminal, when standard error is one.
void progress_start(int total_frames);
void progress_update(int frames_done);
void progress_finish(bool completed);   // false: the run failed

// Writes "kivurel_capture: " and the formatted message to standard error.
void capture_error(const char *format, ...) __attribute__((format(printf, 1, 2)));
