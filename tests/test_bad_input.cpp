// Bad input through the real demo binary, headless: what a user sees when
// the music file or a picture is damaged, of the wrong kind, or not a file.
// A demo that cannot start says why and ends with status 1; one that can
// plays on (in silence, when the music does not decode) until it is told to
// stop, then ends with status 0. Nothing crashes (no status of 128 or more)
// and nothing hangs.
#include "driver/demo.h"
#include "driver/main_loop.h"
#include "display/display.h"
#include "music/music.h"
#include "test_support.h"
#include "timeline_run.h"

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

static const double RUN_SECONDS = 3.0;       // how long a demo that starts is left to play
static const double TIMEOUT_SECONDS = 60.0;  // far beyond any start-up

// Runs a shell command in `dir` (see test_shell), which must succeed.
static void shell_in(const std::string &dir, const std::string &command)
{
    RunResult r = test_shell(dir, command);
    ASSERT_EQ(r.status, 0) << command << ": " << r.err;
}

static void write_bytes(const std::string &path, const std::string &bytes)
{
    ASSERT_TRUE(test_write_file(path, bytes)) << path;
}

static void write_bytes(const std::string &path, const std::vector<unsigned char> &bytes)
{
    ASSERT_TRUE(test_write_file(path, bytes)) << path;
}

static std::string read_bytes(const std::string &path, size_t limit)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(limit, '\0');
    in.read(&bytes[0], (std::streamsize)limit);
    bytes.resize((size_t)in.gcount());
    return bytes;
}

// A working directory with the real pictures (linked) and no music yet.
static std::string dir_with_pictures(void)
{
    std::string dir = test_temp_dir("bad-input");
    std::filesystem::create_symlink(test_data_dir() + "/GFX", dir + "/GFX");
    return dir;
}

// Runs the demo in `dir`; a demo that gets going is stopped with SIGTERM
// once `stop_when` holds (by default, once it has played for a while).
static RunResult run_demo(const std::string &dir, const RunCondition &stop_when = nullptr,
                          std::vector<std::string> argv = {}, const std::string &binary = test_binary())
{
    argv.push_back(binary);
    return test_run(argv, dir, {}, TIMEOUT_SECONDS, SIGTERM, stop_when ? stop_when : test_after_seconds(RUN_SECONDS));
}

static void expect_plays_until_stopped(const RunResult &r, const char *what)
{
    EXPECT_FALSE(r.timed_out) << what;
    EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
    EXPECT_EQ(r.out, "") << what;
    EXPECT_EQ(r.err, "") << what;
}

static void expect_music_not_found(const RunResult &r, const char *what)
{
    EXPECT_FALSE(r.timed_out) << what;
    EXPECT_EQ(r.status, 1) << what << "\n" << r.err;
    EXPECT_EQ(r.out, "Error!\nFile Not Found\n") << what;
}

// Music that is there but does not decode: the demo runs in silence,
// retrying the start after every frame, and stops cleanly when told.
TEST(BadMusic, UndecodableFilesPlayOnInSilence)
{
    const std::string real_music = test_data_dir() + "/kivurel.mp3";
    struct Case {
        const char *what;
        std::string make;   // shell command run in the directory
    };
    const Case cases[] = {
        {"empty file", ": > kivurel.mp3"},
        {"random bytes", ""},
        {"WAV file", ""},
        {"PNG file", "cp GFX/logo.png kivurel.mp3"},
        {"300 MB of zeros (sparse)", "truncate -s 300M kivurel.mp3"},
        {"3 GB sparse file, beyond a 32-bit length", "truncate -s 3G kivurel.mp3"},
        {"link to /dev/zero", "ln -s /dev/zero kivurel.mp3"},
    };
    for (const Case &c : cases) {
        std::string dir = dir_with_pictures();
        if (std::string(c.what) == "random bytes")
            write_bytes(dir + "/kivurel.mp3", test_random_bytes(11, 200000));
        else if (std::string(c.what) == "WAV file")
            write_bytes(dir + "/kivurel.mp3", test_wav_tone(22050, 22050));
        else
            shell_in(dir, c.make);
        expect_plays_until_stopped(run_demo(dir), c.what);
    }
}

struct SilentRun {
    int startup_status;
    int frames;
    bool ended;                   // the loop ended by itself at the end of the timeline
    int frames_without_channel;   // frames after which the music still had no channel
    int flash_lit;                // flash-time gamma requests of 1.0
    int flash_dim_steady;         // and of 0.8 in the steady first stretch
    float steady_end_time;        // centiseconds: demo_time after the steady stretch
    float end_time;               // centiseconds
};

// The timeline on the virtual clock in `dir`: the first half minute in steps
// of 50 ms (through the credits, whose kicks light the screen with the real
// track), the rest in steps of 250 ms to the end. The whole timeline at
// 50 ms is Timeline.Steady's run.
const int STEADY_FRAMES = 600;

static SilentRun silent_timeline(const std::string &dir)
{
    SilentRun r{};
    if (chdir(dir.c_str()) != 0) {
        r.startup_status = -1;
        return r;
    }
    TimelinePlan plan;
    plan.step = [](int frame) { return frame < STEADY_FRAMES ? 50u : 250u; };
    plan.after_startup = [] { display_record_clock = &demo_time; };
    plan.after_frame = [&](int frame) {
        r.frames_without_channel += music_channel < 0;
        if (frame == STEADY_FRAMES - 1)
            r.steady_end_time = demo_time;
        if (quit_requested)
            display_record_clock = nullptr;   // the frames' requests, not the shutdown's
    };
    TimelineRun run = timeline_run(plan);
    r.startup_status = run.startup_status;
    r.frames = run.frames;
    r.ended = run.ended;
    r.end_time = run.end_time;
    for (const GammaCall &call : display_gamma_calls) {
        bool flash_time = call.demo_time < 14800.0f || call.demo_time > 16500.0f;
        r.flash_lit += flash_time && call.gamma == 1.0f;
        r.flash_dim_steady += call.demo_time <= r.steady_end_time && call.gamma == 0.8f;
    }
    return r;
}

static SilentRun run_silent_timeline(const std::string &dir)
{
    SilentRun failed{};
    failed.startup_status = -1;
    return test_in_child<SilentRun>([&] { return silent_timeline(dir); }, failed);
}

// Without a stream every start of playback fails and is tried again after
// the next frame; the level reads nothing, so the screen never lights up.
TEST(BadMusic, UndecodableMusicRetriesEveryFrameAndNeverFlashes)
{
    std::string dir = dir_with_pictures();
    write_bytes(dir + "/kivurel.mp3", test_random_bytes(12, 50000));
    SilentRun r = run_silent_timeline(dir);
    ASSERT_EQ(r.startup_status, 0);
    EXPECT_FLOAT_EQ(r.steady_end_time, STEADY_FRAMES * 5.0f);   // the clock runs on without music
    EXPECT_TRUE(r.ended);                                         // and the demo ends by itself
    EXPECT_GE(r.end_time, 19200.0f);
    EXPECT_EQ(r.frames_without_channel, r.frames);
    EXPECT_EQ(r.flash_lit, 0);
    EXPECT_EQ(r.flash_dim_steady, STEADY_FRAMES);                 // the flash ran, dim, on every frame
}

// A track cut in the middle of a frame, and so much shorter than the
// timeline, plays what it has and reports its end once, exactly as the demo
// writes it; the demo goes on without sound and ends cleanly when told.
TEST(BadMusic, CutTrackPlaysWhatItHasAndEndsOnce)
{
    std::string dir = dir_with_pictures();
    const size_t about_a_second = 24000 + 77;   // bytes; the track is about 24 kB a second
    write_bytes(dir + "/kivurel.mp3", read_bytes(test_data_dir() + "/kivurel.mp3", about_a_second));
    RunResult r = run_demo(dir, test_output_holds("STREAM ENDED!!\n"));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "\nSTREAM ENDED!!\n");
}

// No music file to read: the start-up failure, before any picture loads.
TEST(BadMusic, UnopenableMusicIsNotFound)
{
    std::string dir = dir_with_pictures();
    const std::string music = dir + "/kivurel.mp3";
    std::filesystem::create_directory(music);
    expect_music_not_found(run_demo(dir), "a directory named kivurel.mp3");
    std::filesystem::remove(music);
    std::filesystem::create_symlink("nowhere.mp3", music);
    expect_music_not_found(run_demo(dir), "a link to nothing");
    std::filesystem::remove(music);
    std::filesystem::create_directory_symlink(dir, music);
    expect_music_not_found(run_demo(dir), "a link to a directory");
    std::filesystem::remove(music);
    ASSERT_EQ(mkfifo(music.c_str(), 0644), 0);
    expect_music_not_found(run_demo(dir), "a named pipe nobody writes to");
}

// A file without read permission. Root reads it all the same, so as root
// the demo runs as the user nobody (setpriv), for whom the directory is open
// but the file is not; from a copy beside the file, as the build directory
// may be private (under /root).
TEST(BadMusic, UnreadableMusicIsNotFound)
{
    std::string dir = test_temp_dir("unreadable");
    write_bytes(dir + "/kivurel.mp3", read_bytes(test_data_dir() + "/kivurel.mp3", 4096));
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir + "/kivurel.mp3").c_str(), 0), 0);
    std::vector<std::string> as_user;
    std::string binary = test_binary();
    if (geteuid() == 0) {
        if (access("/usr/bin/setpriv", X_OK) != 0)
            GTEST_SKIP() << "running as root without setpriv: permissions do not apply";
        as_user = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        binary = dir + "/kivurel";
        ASSERT_TRUE(std::filesystem::copy_file(test_binary(), binary)) << binary;
        ASSERT_EQ(chmod(binary.c_str(), 0755), 0);
        std::vector<std::string> probe = as_user;
        probe.insert(probe.end(), {"/bin/sh", "-c", "test -x '" + binary + "' && ! test -r kivurel.mp3"});
        ASSERT_EQ(test_run(probe, dir, {}, 10.0).status, 0) << "the user nobody cannot run " << binary
                                                              << " or reads a file of mode 000";
    }
    expect_music_not_found(run_demo(dir, nullptr, as_user, binary), "a file of mode 000");
}

// Pictures that do not load stop the start-up with a report naming each
// file and the loader's reason, one line each.
TEST(BadPictures, EachUnloadableKindIsNamedWithItsReason)
{
    struct Case {
        const char *what;
        const char *picture;
        std::string make;   // shell command run in the GFX directory, the link removed first
        const char *reason; // when the demo gives its own
    };
    const Case cases[] = {
        {"cut in half", "credit.png", "head -c 20000 \"$DATA/GFX/credit.png\" > credit.png", nullptr},
        {"cut inside its header", "palkki1.png", "head -c 30 \"$DATA/GFX/palkki1.png\" > palkki1.png", nullptr},
        {"random bytes", "ruo4.png", "", nullptr},
        {"empty", "kei52.png", ": > kei52.png", nullptr},
        {"a directory", "logo.png", "mkdir logo.png", "a directory, not a picture file"},
        {"a WAV file", "moi0.png", "", nullptr},
        {"the label font cut", "parafont.png", "head -c 999 \"$DATA/GFX/parafont.png\" > parafont.png", nullptr},
        {"cut, a file loaded three times", "god.png", "head -c 100 \"$DATA/GFX/god.png\" > god.png", nullptr},
        {"a named pipe", "ein.png", "mkfifo ein.png", "a named pipe, not a picture file"},
        {"the label font a named pipe", "parafont.png", "mkfifo parafont.png", "a named pipe, not a picture file"},
    };
    for (const Case &c : cases) {
        std::string dir = test_linked_data("bad-picture");
        std::string gfx = dir + "/GFX/";
        ASSERT_TRUE(std::filesystem::remove(gfx + c.picture)) << c.picture;
        if (std::string(c.what) == "random bytes")
            write_bytes(gfx + c.picture, test_random_bytes(5, 30000));
        else if (std::string(c.what) == "a WAV file")
            write_bytes(gfx + c.picture, test_wav_tone(22050, 22050));
        else
            shell_in(gfx, c.make);
        RunResult r = run_demo(dir);
        std::string head = "Error!\n1 picture file could not be loaded:\n  GFX/" + std::string(c.picture) + ": ";
        EXPECT_FALSE(r.timed_out) << c.what;
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.err;
        EXPECT_EQ(r.out.rfind(head, 0), 0u) << c.what << "\n" << r.out;
        // The reason: some text on the rest of that one line, and nothing after.
        ASSERT_GT(r.out.size(), head.size() + 1) << c.what;
        EXPECT_EQ(r.out.find('\n', head.size()), r.out.size() - 1) << c.what << "\n" << r.out;
        if (c.reason) {
            EXPECT_EQ(r.out.substr(head.size()), std::string(c.reason) + "\n") << c.what;
        }
    }
}

// Pictures of other sizes and colour types load, and the demo plays on with
// them as they are (the sanitizer check runs the whole timeline with them).
TEST(BadPictures, OtherSizesAndColourTypesPlayOn)
{
    if (system("command -v ffmpeg > /dev/null") != 0)
        GTEST_SKIP() << "ffmpeg is needed to make the pictures";
    std::string dir = test_linked_data("bad-picture");
    std::string gfx = dir + "/GFX/";
    struct Picture { const char *name, *size, *pixel_format, *source; };
    const Picture pictures[] = {
        {"tun1.png", "17:9", "rgba", "testsrc2=s=64x64"},
        {"god.png", "33:21", "pal8", "testsrc2=s=64x64"},
        {"logo2.png", "1:1", "gray", "testsrc2=s=64x64"},
        {"parafont.png", "300:30", "rgb24", "color=c=white:s=64x64"},   // a marker row without runs
    };
    for (const Picture &p : pictures) {
        ASSERT_TRUE(std::filesystem::remove(gfx + p.name)) << p.name;
        shell_in(gfx, std::string("ffmpeg -v error -f lavfi -i '") + p.source + "' -vf scale=" + p.size +
                          " -frames:v 1 -pix_fmt " + p.pixel_format + " " + p.name);
    }
    expect_plays_until_stopped(run_demo(dir), "pictures of other sizes and colour types");
}

// The tools on the same bad data: the capture tool renders a demo whose
// music does not decode (in silence), and refuses data the demo could not
// start with, saying why and writing nothing; the picture generator refuses
// an output that is not a directory.
TEST(BadInputTools, CaptureAndGeneratorsFailClearlyOrCarryOn)
{
    const std::string capture = test_tool("capture/kivurel_capture");
    ASSERT_EQ(access(capture.c_str(), X_OK), 0) << "the build makes " << capture;
    std::string noise = dir_with_pictures();
    write_bytes(noise + "/kivurel.mp3", test_random_bytes(13, 40000));
    std::string out = test_temp_dir("tool-out");
    RunResult r = test_run({capture, "--data", noise, "--stills", "0.5", "--stills-dir", out}, "", {}, 120.0);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(access((out + "/still-000.50.png").c_str(), R_OK), 0) << r.err;

    std::string broken = test_linked_data("bad-picture");
    ASSERT_TRUE(std::filesystem::remove(broken + "/GFX/orava.png"));   // the link, not the build's file
    write_bytes(broken + "/GFX/orava.png", "");
    r = test_run({capture, "--data", broken, "--stills", "1", "--stills-dir", out}, "", {}, 120.0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("Error!\n1 picture file could not be loaded:\n  GFX/orava.png: ", 0), 0u) << r.out;
    EXPECT_NE(r.err.find("could not start"), std::string::npos) << r.err;
    EXPECT_NE(access((out + "/still-001.00.png").c_str(), F_OK), 0);

    r = test_run({capture, "--data", noise + "/nothing-here", "--stills", "1", "--stills-dir", out}, "", {}, 60.0);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("nothing-here"), std::string::npos) << r.err;

    const std::string pictures = test_tool("pictures/kivurel_pictures");
    r = test_run({pictures, noise + "/kivurel.mp3"}, "", {}, 60.0);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is not a directory"), std::string::npos) << r.err;
}
