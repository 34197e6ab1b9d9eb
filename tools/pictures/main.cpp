// kivurel_pictures: draws every picture of the demo into a GFX directory.
//
//   kivurel_pictures <outdir>                       every picture
//   kivurel_pictures --only a.png,b.png <outdir>    just the named ones
//   kivurel_pictures --contact-sheet <gfxdir> <out.png>
//   kivurel_pictures --icon <size> <out.png>        the desktop icon
#include "catalogue.h"
#include "lettering.h"
#include "pictures.h"
#include "png_out.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Shared by all workers. The job list, directory and tty flag are set before the threads start and
// only read afterwards, so they need no lock.
struct RunState {
    std::vector<CatalogueEntry> jobs;
    std::string out_dir;
    // Next unclaimed job. It runs past the end, since each worker takes one index too many before
    // stopping: 10 jobs and 4 workers end at 14.
    std::atomic<size_t> next{0};
    std::atomic<int> done{0};
    std::atomic<bool> failed{false};
    std::mutex print_lock;
    bool tty = false;
};

static void report_progress(RunState &run, const std::string &name)
{
    std::lock_guard<std::mutex> lock(run.print_lock);
    // Counted under the lock, so the printed numbers rise in order.
    int done = ++run.done;
    int total = int(run.jobs.size());
    // A terminal gets one line rewritten in place; a log gets a line every 20 pictures and one at
    // the end, so 45 jobs print 20, 40 and 45.
    if (run.tty)
        printf("\rDrawing pictures: %3d/%d  %-14s", done, total, name.c_str());
    else if (done == total || done % 20 == 0)
        printf("Drawing pictures: %d/%d\n", done, total);
    fflush(stdout);
}

static void worker(RunState &run)
{
    for (;;) {
        // The atomic increment hands each worker a different index, so no picture is drawn twice.
        size_t i = run.next++;
        // After a failure the other workers finish and write the picture in hand, then stop here.
        if (i >= run.jobs.size() || run.failed)
            return;
        Picture pic;
        catalogue_draw(run.jobs[i], pic);
        std::string error;
        if (!png_write_picture(pic, run.out_dir, error)) {
            std::lock_guard<std::mutex> lock(run.print_lock);
            fprintf(stderr, "\nkivurel_pictures: %s: %s\n", pic.name.c_str(), error.c_str());
            run.failed = true;
            return;
        }
        report_progress(run, pic.name);
    }
}

static bool wanted(const std::string &only, const std::string &name)
{
    if (only.empty())
        return true;
    // Commas on both sides make only whole names match: "a.png" is not found in "aa.png". Names
    // must be listed without spaces.
    std::string list = "," + only + ",";
    return list.find("," + name + ",") != std::string::npos;
}

static int usage(void)
{
    fprintf(stderr,
            "usage: kivurel_pictures [--only a.png,b.png] <outdir>\n"
            "       kivurel_pictures --contact-sheet <gfxdir> <out.png>\n"
            "       kivurel_pictures --icon <size> <out.png>\n");
    return 2;
}

static int generate(const std::string &out_dir, const std::string &only)
{
    std::string missing, package;
    if (!lettering_available(missing, package)) {
        fprintf(stderr, "kivurel_pictures: cannot read %s; the lettering needs Debian's %s\n", missing.c_str(),
                package.c_str());
        return 1;
    }
    // The result is ignored because the directory may already exist; the stat below decides.
    // Parent directories are not created.
    mkdir(out_dir.c_str(), 0755);
    struct stat st;
    if (stat(out_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        fprintf(stderr, "kivurel_pictures: %s is not a directory\n", out_dir.c_str());
        return 1;
    }
    RunState run;
    run.out_dir = out_dir;
    run.tty = isatty(1);
    for (const CatalogueEntry &e : catalogue_entries())
        if (wanted(only, e.name))
            run.jobs.push_back(e);
    if (run.jobs.empty()) {
        fprintf(stderr, "kivurel_pictures: no picture matches \"%s\"\n", only.c_str());
        return 1;
    }
    // The costliest pictures start first, so that a long one is not left running alone at the end.
    // Equal costs keep catalogue order.
    std::stable_sort(run.jobs.begin(), run.jobs.end(),
                     [](const CatalogueEntry &a, const CatalogueEntry &b) { return a.cost > b.cost; });
    auto start = std::chrono::steady_clock::now();
    // hardware_concurrency may return 0 when unknown; the clamp turns 0 into 1 and 16 into 4.
    unsigned threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; t++)
        pool.emplace_back(worker, std::ref(run));
    // The workers hold a reference to `run`, so they must all finish before it is read for the
    // result or goes out of scope.
    for (std::thread &t : pool)
        t.join();
    if (run.failed)
        return 1;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int done = run.done.load();
    printf("%sDrew %d picture%s into %s in %.1f s\n", run.tty ? "\r\033[K" : "", done, done == 1 ? "" : "s",
           out_dir.c_str(), seconds);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 4 && strcmp(argv[1], "--contact-sheet") == 0)
        return contact_sheet_main(argv[2], argv[3]);
    if (argc == 4 && strcmp(argv[1], "--icon") == 0)
        return icon_main(atoi(argv[2]), argv[3]);
    if (argc == 4 && strcmp(argv[1], "--only") == 0)
        return generate(argv[3], argv[2]);
    // A lone argument starting with a dash is taken for a mistyped option and gets the usage text.
    if (argc == 2 && argv[1][0] != '-')
        return generate(argv[1], "");
    return usage();
}
