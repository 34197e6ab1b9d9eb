// The video writer. The screen's 16-bit frames go to one ffmpeg as they are
// while the timeline runs, and the sound to the same ffmpeg through a second
// pipe. Its scaler widens, scales and converts the frames; they become an
// H.264 stream and the sound AAC, written into a temporary MP4 that is
// renamed to its final name at the end. A raw video is ffmpeg's scaled
// frames, uncompressed and without sound.
#include "capture.h"
#include "common/capture_x264.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

static std::string video_output;     // the final name
static std::string video_temp;       // the finished file before its rename
static int audio_rate;               // Hz
static bool video_has_sound;         // false for a raw video

// ffmpeg's name for a 16-bit pixel format, or null.
static const char *pixel_format_name(const SDL_PixelFormat *format)
{
    static const struct { Uint32 red, green, blue; const char *name; } formats[] = {
        {0xF800, 0x07E0, 0x001F, "rgb565"}, {0x001F, 0x07E0, 0xF800, "bgr565"},
        {0x7C00, 0x03E0, 0x001F, "rgb555"}, {0x001F, 0x03E0, 0x7C00, "bgr555"},
    };
    static std::string name;
    if (format->BytesPerPixel != 2)
        return nullptr;
    for (auto f : formats)
        if (format->Rmask == f.red && format->Gmask == f.green && format->Bmask == f.blue) {
            name = std::string(f.name) + (SDL_BYTEORDER == SDL_LIL_ENDIAN ? "le" : "be");
            return name.c_str();
        }
    return nullptr;
}

// What ffmpeg does to every frame, as capture_scale does for a still: each
// channel widened to 8 bits as SDL shows it (the top bits repeated), which
// its scaler does only without scaling; then nearest neighbour to the
// picture's size, straight into BT.709 in limited range with a chroma
// sample per source pixel, and black bars around (pad moves a picture with
// bars of odd width one pixel left or up: 4:2:0 keeps offsets even). Where
// the scale is not a whole number, ffmpeg's nearest neighbour takes the pixel
// under each output pixel's centre, which is now and then the next one to
// the one a still takes.
static std::string video_filter(const CaptureOptions &options, SDL_Surface *frame)
{
    int x, y, picture_width, picture_height;
    capture_place_picture(options.width, options.height, frame->w, frame->h, &x, &y, &picture_width,
                          &picture_height);
    char filter[512];
    snprintf(filter, sizeof filter,
             "scale=flags=neighbor,format=rgb24,scale=%d:%d:flags=neighbor+full_chroma_inp"
             ":out_color_matrix=bt709:out_range=tv,format=yuv420p,pad=%d:%d:%d:%d:black",
             picture_width, picture_height, options.width, options.height, x, y);
    return filter;
}

// The sound's input. With two inputs ffmpeg reads each in a thread of its
// own, so neither pipe waits on the other once it runs.
static std::vector<std::string> sound_input_args(void)
{
    return {"-nofind_stream_info", "-f", "s16le", "-ar", std::to_string(audio_rate), "-ac", "2",
            "-i", ffmpeg_sound_pipe()};
}

// The MP4: both streams, the index at the front so that a player can start
// before it has the whole file. ffmpeg's fast AAC coder is the one its
// authors found the better sounding at high rates; it takes a third of the
// time of the default.
static std::vector<std::string> mp4_output_args(void)
{
    return {"-map", "0:v:0", "-map", "1:a:0", "-c:a", "aac", "-aac_coder", "fast", "-b:a", "192k",
            "-ar", "48000", CAPTURE_X264_ARGS, "-movflags", "+faststart", "-f", "mp4", "-y", video_temp};
}

static void append(std::vector<std::string> *args, const std::vector<std::string> &more)
{
    args->insert(args->end(), more.begin(), more.end());
}

// Everything about the inputs is given, so ffmpeg need not look into them
// first; looking would mean reading seconds of sound before any frame while
// we wait to write the next frame. -nofind_stream_info goes before each
// input: ffmpeg 5.1 keeps it for every input after it, 7.1 for the next
// one only. The rate is then given again for the output, which would
// otherwise take ffmpeg's default.
static std::vector<std::string> encoder_args(const CaptureOptions &options, SDL_Surface *frame)
{
    char size[32], fps[32];
    snprintf(size, sizeof size, "%dx%d", frame->w, frame->h);
    snprintf(fps, sizeof fps, "%.6g", options.fps);
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin",
                                     "-nofind_stream_info", "-f", "rawvideo",
                                     "-pixel_format", pixel_format_name(frame->format),
                                     "-video_size", size, "-framerate", fps, "-i", "pipe:0"};
    if (!options.raw_video)
        append(&args, sound_input_args());
    append(&args, {"-vf", video_filter(options, frame), "-pix_fmt", "yuv420p", "-r", fps});
    if (options.raw_video)
        append(&args, {"-f", "rawvideo", "-y", video_temp});
    else
        append(&args, mp4_output_args());
    return args;
}

bool video_open(const CaptureOptions &options, int rate, SDL_Surface *frame)
{
    video_output = options.output;
    video_temp = temp_path_for(video_output, options.raw_video ? "yuv" : "mp4");
    audio_rate = rate;
    video_has_sound = !options.raw_video;
    temp_add(video_temp);
    if (!pixel_format_name(frame->format)) {
        capture_error("the screen's pixels (%d bits) are in a form the video cannot take",
                      frame->format->BitsPerPixel);
        video_abandon();
        return false;
    }
    if (!ffmpeg_start(encoder_args(options, frame), video_has_sound, video_temp, options.ffmpeg_timeout)) {
        video_abandon();
        return false;
    }
    return true;
}

static bool encoder_write(int input, const void *data, size_t size)
{
    if (ffmpeg_write(input, data, size))
        return true;
    video_abandon();
    return false;
}

bool video_add_frame(SDL_Surface *frame)
{
    size_t row = (size_t)frame->w * 2;
    if (SDL_MUSTLOCK(frame))
        SDL_LockSurface(frame);
    const uint8_t *pixels = (const uint8_t *)frame->pixels;
    bool written = true;
    if (frame->pitch == (int)row)
        written = encoder_write(FFMPEG_FRAMES, pixels, row * frame->h);
    for (int y = 0; frame->pitch != (int)row && written && y < frame->h; y++)
        written = encoder_write(FFMPEG_FRAMES, pixels + (size_t)y * frame->pitch, row);
    if (SDL_MUSTLOCK(frame))
        SDL_UnlockSurface(frame);
    return written;
}

bool video_add_audio(const int16_t *samples, int frames)
{
    if (!video_has_sound)
        return true;
    return encoder_write(FFMPEG_SOUND, samples, (size_t)frames * 2 * sizeof(int16_t));
}

bool video_finish(void)
{
    if (isatty(STDERR_FILENO))
        fprintf(stderr, "kivurel_capture: finishing the video...\n");
    bool encoded = ffmpeg_finish();
    if (encoded && rename(video_temp.c_str(), video_output.c_str()) != 0) {
        capture_error("cannot write %s: %s", video_output.c_str(), strerror(errno));
        encoded = false;
    }
    if (!encoded) {
        video_abandon();
        return false;
    }
    temp_keep(video_temp);
    return true;
}

void video_abandon(void)
{
    ffmpeg_stop();
    unlink(video_temp.c_str());
    temp_keep(video_temp);
}
