// The music track: read whole into memory, streamed from there by the sound
// layer, started after the first frame is shown.
#include "music/music.h"
#include "display/display.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

FSOUND_STREAM *music_stream = nullptr;
int music_channel = -1;
char *music_data = nullptr;
int music_length = 0;
float level_left = 0.0f;
float level_right = 0.0f;

static const char *MUSIC_FILE = "kivurel.mp3";
static const int STREAM_BUFFER_MS = 1000;

// The callbacks handed to the sound layer, which may call them from a
// thread of its own: none touches the program's state. The five file
// callbacks serve whatever the layer opens by name, through the C library's
// streams; the track itself is opened from memory, so in the demo they stay
// registered but unused.
static void *music_file_open(const char *name)
{
    return fopen(name, "rb");
}

static void music_file_close(void *handle)
{
    fclose((FILE *)handle);
}

static int music_file_read(void *buffer, int size, void *handle)
{
    return (int)fread(buffer, 1, (size_t)size, (FILE *)handle);
}

static int music_file_seek(void *handle, int pos, signed char mode)
{
    return fseek((FILE *)handle, pos, mode);
}

static int music_file_tell(void *handle)
{
    return (int)ftell((FILE *)handle);
}

// The notice when the stream has played out (a sync point would bring its
// text; an MP3 stream has none).
static signed char music_end_callback(FSOUND_STREAM *, void *text, int, void *)
{
    if (text)
        printf("\nSYNCHPOINT : \"%s\"\n", (const char *)text);
    else
        printf("\nSTREAM ENDED!!\n");
    fflush(stdout);
    return 1;
}

bool init_sound(void)
{
    if (!FSOUND_Init(MUSIC_MIX_RATE, MUSIC_SOFTWARE_CHANNELS, 0))
        return false;
    FSOUND_File_SetCallbacks(music_file_open, music_file_close, music_file_read,
                             music_file_seek, music_file_tell);
    FSOUND_Stream_SetBufferSize(STREAM_BUFFER_MS);
    return true;
}

// The whole file in memory. A file whose length cannot be had or does not
// fit in memory (or in the stream's 32-bit length) leaves no data, and the
// demo then runs in silence.
static void read_music_data(FILE *file)
{
    long length = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        length = ftell(file);
    if (length < 0 || length > INT_MAX || fseek(file, 0, SEEK_SET) != 0)
        return;
    music_data = (char *)malloc(length > 0 ? (size_t)length : 1);
    if (!music_data)
        return;
    music_length = (int)fread(music_data, 1, (size_t)length, file);
}

// fopen opens a directory for reading on this system, though nothing can be
// read from it, and waits for ever on a named pipe that nobody writes to:
// neither counts as the music file.
static bool is_directory_or_pipe(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode));
}

bool load_music(void)
{
    if (is_directory_or_pipe(MUSIC_FILE))
        return false;
    FILE *file = fopen(MUSIC_FILE, "rb");
    if (!file)
        return false;
    read_music_data(file);
    fclose(file);
    if (music_data)
        music_stream = FSOUND_Stream_Open(music_data, FSOUND_NORMAL | FSOUND_MPEGACCURATE | FSOUND_LOADMEMORY,
                                          0, music_length);
    FSOUND_Stream_SetEndCallback(music_stream, music_end_callback, nullptr);
    return true;
}

void start_music(void)
{
    music_channel = FSOUND_Stream_PlayEx(FSOUND_FREE, music_stream, nullptr, 1);
    FSOUND_SetPaused(music_channel, 0);
}

bool beat_flash_lit(double beat_level)
{
    return beat_level > 15.0;
}

double beat_flash_level(float left, float right)
{
    return ((double)right + left) * 0.5 * 18;
}

void update_beat_flash(void)
{
    FSOUND_GetCurrentLevels(music_channel, &level_left, &level_right);
    double beat_level = beat_flash_level(level_left, level_right);
    display_set_gamma(beat_flash_lit(beat_level) ? BEAT_FLASH_GAMMA_LIT : BEAT_FLASH_GAMMA_DIM);
}

void close_music(void)
{
    FSOUND_Stream_Close(music_stream);
    FSOUND_Close();
}
