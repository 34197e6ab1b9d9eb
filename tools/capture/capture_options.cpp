// The command line of kivurel_capture.
#include "capture.h"
#include "common/capture_defaults.h"
#include "common/program_dir.h"
#include "common/tool_options.h"
#include "music/music.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// Turns the command line into a CaptureOptions. Defaults go in first, then each option found by
// the scan overwrites or extends them, and checks that involve several options wait until the scan
// is over, since options may come in any order. A status of -1 means carry on; zero or more
// travels up unchanged as the exit status, leaving the options half filled. File paths are
// anchored to the starting directory last, because the run later moves into the data directory.
static const char *USAGE =
    "Usage: kivurel_capture [OPTION]...\n"
    "Renders the Kivurel demo offline, frame by frame, to an MP4 video, PNG stills\n"
    "and frame hashes.\n"
    "Without --output, --stills, --contact-sheet, --hashes or --raw-sound it writes\n"
    "kivurel.mp4.\n"
    "\n"
    "  -o, --output FILE         write the video (H.264 + AAC in MP4) to FILE\n"
    "      --fps N               frames per second (default %g)\n"
    "      --size WxH            video size, even numbers (default %dx%d: each pixel\n"
    "                            doubled); other shapes get black bars, e.g. 1920x1080\n"
    "      --from T, --to T      only this stretch of the timeline, in seconds\n"
    "                            (default: all of it, 0 to 192)\n"
    "      --stills T1,T2,...    write the frames at these times (seconds) as PNG,\n"
    "                            named still-TTT.TT.png (640x400 unless --size is given)\n"
    "      --stills-dir DIR      where the stills go (default: the current directory)\n"
    "      --contact-sheet FILE  write one frame of each scene in a labelled grid (PNG)\n"
    "      --raw-video FILE      write the video's frames to FILE uncompressed instead\n"
    "                            (YUV 4:2:0 as --size gives, BT.709 limited range,\n"
    "                            no sound), e.g. for another encoder\n"
    "      --hashes FILE         write a line per frame of the stretch to FILE: its time\n"
    "                            (seconds, 3 decimals), a hash of its 16-bit pixels and\n"
    "                            one of its sound (FNV-1a 64 of the little-endian bytes,\n"
    "                            16 hex digits each), to compare two builds\n"
    "      --raw-sound FILE      write the sound of the stretch to FILE uncompressed\n"
    "                            (s16le stereo at %d Hz); kivurel_sound_diff compares\n"
    "                            two such files\n"
    "      --data DIR            the demo's data directory (kivurel.mp3 and GFX)\n"
    "      --ffmpeg-timeout S    give up when ffmpeg has taken no input and written\n"
    "                            nothing for S seconds (default %g)\n"
    "  -h, --help                show this help and exit\n"
    "\n"
    "Needs ffmpeg for the video. The same command writes the same bytes every run.\n";

// How long ffmpeg may take no input and write nothing before the capture
// stops it. A healthy one is never idle for long: it takes each frame as it
// encodes the one before, and at the end encodes the few frames it holds.
// At 7680x4320 on two busy cores its longest pause was 1.8 s, at the end; a
// minute is over thirty times that, and a hung ffmpeg still ends soon.
static const double FFMPEG_TIMEOUT = 60.0;   // seconds

// `format` must hold exactly one %s, which `detail` fills; a message without a value of its own is
// passed as the detail of a plain "%s".
static int usage_error(const char *format, const char *detail)
{
    return tool_usage_error("kivurel_capture", format, detail);
}

// The lower bound of 0 keeps a negative `to` free to mean "until the demo ends", which only the
// default sets.
static bool parse_seconds(const char *text, double *seconds)
{
    return tool_parse_number(text, 0.0, 3600.0, seconds);
}

static bool parse_size(const char *text, int *width, int *height)
{
    char tail;
    // The extra %c catches trailing text: "1280x800" converts two items and passes, "1280x800p"
    // converts three and "1280" one, so both are refused.
    if (sscanf(text, "%dx%d%c", width, height, &tail) != 2)
        return false;
    // 4:2:0 video stores colour at half the width and half the height, so both must be even.
    return *width >= 16 && *height >= 16 && *width <= 7680 && *height <= 4320 &&
           *width % 2 == 0 && *height % 2 == 0;
}

static bool parse_stills(const char *text, std::vector<double> *stills)
{
    std::string list = text;
    size_t start = 0;
    // With <= a trailing comma still yields a last, empty piece for parse_seconds instead of being
    // dropped. For "1,2.5" the pieces start at 0 and 2; then start becomes 6, past the size of 5,
    // and the loop ends.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        double seconds;
        if (!parse_seconds(list.substr(start, comma - start).c_str(), &seconds))
            return false;
        // Appends, so a second --stills adds its times to those of the first.
        stills->push_back(seconds);
        start = comma + 1;
    }
    return !stills->empty();
}

// The working directory changes to the data directory: every path the user
// gave is made absolute first.
static std::string absolute_path(const std::string &path)
{
    // An empty path means the output is not wanted and has to stay empty; prefixing it would
    // switch that output on.
    if (path.empty() || path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
        return path;
    return std::string(cwd) + "/" + path;
}

static bool is_directory(const std::string &path)
{
    struct stat info;
    // stat follows symbolic links, so a link to a directory counts; a missing path gives false.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The data directory that came with this binary: the installed one
// (relative to the installed kivurel-capture, wherever the install was moved
// to) or the build's (the binary is <build>/tools/capture/kivurel_capture).
static std::string default_data_dir(void)
{
    std::string exe_dir = program_directory();
    std::string installed_data = exe_dir + "/" KIVUREL_INSTALLED_DATA_DIR;
    std::string build_data = exe_dir + "/../../data";
    // The build's directory is chosen only when the installed one is absent. With neither present
    // the installed path is returned, and start_demo names it in its error when it cannot enter
    // it.
    if (!is_directory(installed_data) && is_directory(build_data))
        return build_data;
    return installed_data;
}

static void set_defaults(CaptureOptions *options)
{
    options->fps = CAPTURE_DEFAULT_FPS;
    options->width = CAPTURE_DEFAULT_WIDTH;
    options->height = CAPTURE_DEFAULT_HEIGHT;
    // While this is false, stills keep the size of the demo's screen; the width and height above
    // then apply to the video alone.
    options->size_given = false;
    options->from = 0.0;
    // Negative: the stretch has no end of its own and runs until the demo stops.
    options->to = -1.0;
    options->stills.clear();
    options->stills_dir = ".";
    options->contact_sheet.clear();
    options->output.clear();
    options->raw_video = false;
    options->hashes.clear();
    options->raw_sound.clear();
    options->data_dir = default_data_dir();
    options->ffmpeg_timeout = FFMPEG_TIMEOUT;
}

// Numbered from 256, above every character code, so that a long option cannot be mistaken for 'h'
// or 'o'.
enum {
    OPT_FPS = 256, OPT_SIZE, OPT_FROM, OPT_TO, OPT_STILLS, OPT_STILLS_DIR, OPT_SHEET, OPT_RAW, OPT_HASHES,
    OPT_RAW_SOUND, OPT_DATA, OPT_FFMPEG_TIMEOUT
};

// A null third field makes getopt return the fourth, which apply_option switches on; the all-zero
// row ends the table. A new option needs a row here, a case there and a line in USAGE.
static const struct option LONG_OPTIONS[] = {
    {"output", required_argument, nullptr, 'o'},
    {"fps", required_argument, nullptr, OPT_FPS},
    {"size", required_argument, nullptr, OPT_SIZE},
    {"from", required_argument, nullptr, OPT_FROM},
    {"to", required_argument, nullptr, OPT_TO},
    {"stills", required_argument, nullptr, OPT_STILLS},
    {"stills-dir", required_argument, nullptr, OPT_STILLS_DIR},
    {"contact-sheet", required_argument, nullptr, OPT_SHEET},
    {"raw-video", required_argument, nullptr, OPT_RAW},
    {"hashes", required_argument, nullptr, OPT_HASHES},
    {"raw-sound", required_argument, nullptr, OPT_RAW_SOUND},
    {"data", required_argument, nullptr, OPT_DATA},
    {"ffmpeg-timeout", required_argument, nullptr, OPT_FFMPEG_TIMEOUT},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

// One option's value into `options`. Returns -1, or the exit status.
static int apply_option(int option, const char *value, CaptureOptions *options)
{
    switch (option) {
    case 'h':
        // USAGE is the format string: these arguments must keep the order and types of its
        // conversions, and a literal percent sign in the text would have to be doubled.
        printf(USAGE, CAPTURE_DEFAULT_FPS, CAPTURE_DEFAULT_WIDTH, CAPTURE_DEFAULT_HEIGHT, MUSIC_MIX_RATE,
               FFMPEG_TIMEOUT);
        return 0;
    case 'o':
    case OPT_RAW:
        // Both options share `output`, with `raw_video` telling them apart. After -o a.mp4 the
        // flag is false, so --raw-video is refused, and likewise the other way round; repeating
        // the same option passes and the last path wins.
        if (!options->output.empty() && options->raw_video != (option == OPT_RAW))
            return usage_error("%s", "--output and --raw-video both write the video; give one");
        options->output = value;
        options->raw_video = option == OPT_RAW;
        return -1;
    case OPT_FPS:
        // Frame times are computed as k / fps, so zero must not get through.
        if (!tool_parse_number(value, 1.0, 1000.0, &options->fps))
            return usage_error("--fps needs a number from 1 to 1000, not '%s'", value);
        return -1;
    case OPT_SIZE:
        if (!parse_size(value, &options->width, &options->height))
            return usage_error("--size needs WIDTHxHEIGHT in even numbers from 16x16 to 7680x4320, not '%s'", value);
        options->size_given = true;
        return -1;
    case OPT_FROM:
        if (!parse_seconds(value, &options->from))
            return usage_error("--from needs a time in seconds, not '%s'", value);
        return -1;
    case OPT_TO:
        if (!parse_seconds(value, &options->to))
            return usage_error("--to needs a time in seconds, not '%s'", value);
        return -1;
    case OPT_STILLS:
        if (!parse_stills(value, &options->stills))
            return usage_error("--stills needs times in seconds separated by commas, not '%s'", value);
        return -1;
    case OPT_FFMPEG_TIMEOUT:
        if (!tool_parse_number(value, 1.0, 86400.0, &options->ffmpeg_timeout))
            return usage_error("--ffmpeg-timeout needs seconds from 1 to 86400, not '%s'", value);
        return -1;
    case OPT_STILLS_DIR: options->stills_dir = value; return -1;
    case OPT_SHEET: options->contact_sheet = value; return -1;
    case OPT_HASHES: options->hashes = value; return -1;
    case OPT_RAW_SOUND: options->raw_sound = value; return -1;
    case OPT_DATA: options->data_dir = value; return -1;
    default: return usage_error("%s", "unknown option or missing value");
    }
}

int capture_parse_options(int argc, char **argv, CaptureOptions *options)
{
    set_defaults(options);
    // getopt keeps its position in this global; 1 starts the scan at the first argument after the
    // program name.
    optind = 1;
    int option;
    // The leading colon has getopt report a missing value as ':' and print no message itself; "o:"
    // takes a value, "h" none.
    while ((option = tool_next_option("kivurel_capture", argc, argv, ":ho:", LONG_OPTIONS)) != -1) {
        if (option == TOOL_USAGE_ERROR)
            return 2;
        int status = apply_option(option, optarg, options);
        if (status >= 0)
            return status;
    }
    // Equal times are refused too, as the stretch excludes its end. A stretch can still round to
    // nothing: at 25 fps, 1.00 to 1.01 is frame 25 to frame 25, which finish_outputs reports after
    // the run.
    if (options->to >= 0.0 && options->to <= options->from)
        return usage_error("%s", "--to must come after --from");
    // Only outputs count here: --from 10 alone still writes the default video, while --stills 10
    // writes no video. This comes before the paths are made absolute so that the default name also
    // lands in the starting directory.
    if (options->output.empty() && options->stills.empty() && options->contact_sheet.empty() &&
        options->hashes.empty() && options->raw_sound.empty())
        options->output = "kivurel.mp4";
    // `data_dir` is left out because start_demo enters it from the starting directory, where a
    // relative path still holds.
    options->output = absolute_path(options->output);
    options->hashes = absolute_path(options->hashes);
    options->raw_sound = absolute_path(options->raw_sound);
    options->contact_sheet = absolute_path(options->contact_sheet);
    options->stills_dir = absolute_path(options->stills_dir);
    return -1;
}
