// "run exiftool" in photoscope mode for two MPO files of camera-like pictures of 1824 x 1368 (the
// size of the stereo camera's pictures), 2592 x 1944 (5 MP) and 6000 x 4000 (24 MP): the
// program's four runners, from PushButton1_Action until the window is idle again, the last
// thumbnail shown and the check of the results reported, against the peer: the same four exiftool
// command lines run side by side by one /bin/sh script, which waits for all four. Both run in
// turns in the same process; each side's wall time and CPU time (user and system, of the
// process's own threads and of the commands it started) are printed with the ratio program / peer.
//
//   build/bench/extraction_bench            all three sizes, 5 runs of each
//   build/bench/extraction_bench --runs 9   more runs
//   build/bench/extraction_bench --tiny     320 x 240 pictures, one run (what CTest runs)
//
// The program's time includes the thumbnails that its completion handler shows every time a
// runner ends (also shown on their own) and the check that follows the last completion, which
// reads only pictures that the thumbnails have not read; the peer decodes nothing.
#include "benchsupport.h"

#include "camerapictures.h"
#include "extraction.h"
#include "mpowriter.h"
#include "window1.h"

#include "framework/eventloop.h"
#include "framework/folderitem.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;
using kelvarobench::Runs;

constexpr int Completions = 4;

// User and system time of this process's threads and of its children that have been waited for,
// with theirs: the shells of both sides and the exiftool processes they wait for.
Clock::duration cpuTimeSoFar() {
    const auto spent = [](int who) {
        struct rusage usage = {};
        if (getrusage(who, &usage) != 0)
            throw std::runtime_error("getrusage failed");
        const auto time = [](const timeval &t) {
            return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
        };
        return time(usage.ru_utime) + time(usage.ru_stime);
    };
    return std::chrono::duration_cast<Clock::duration>(spent(RUSAGE_SELF) +
                                                       spent(RUSAGE_CHILDREN));
}

// The wall time and the CPU time of one run.
struct Spent {
    Clock::duration wall;
    Clock::duration cpu;
};

// Times work, which ends only when every command it started has been waited for.
template <class Work>
Spent timed(Work &&work) {
    const Clock::duration cpuBefore = cpuTimeSoFar();
    const Clock::time_point start = Clock::now();
    work();
    const Clock::time_point end = Clock::now();
    return {end - start, cpuTimeSoFar() - cpuBefore};
}

// The main window, stopping the clock when the last runner's completion has been handled, and
// keeping the time spent in the completion handlers, which decode the thumbnails.
class TimedWindow : public kelvaro::Window1 {
public:
    int completions = 0;
    Clock::time_point lastCompletion;
    Clock::duration inHandlers{};
    void CmdComplete() override {
        const Clock::time_point start = Clock::now();
        Window1::CmdComplete();
        lastCompletion = Clock::now();
        inHandlers += lastCompletion - start;
        ++completions;
    }
};

std::string shellPath(const std::string &path) {
    return framework::make<framework::FolderItem>(path)->ShellPath();
}

// The four pictures exiftool writes, removed before every run: it refuses to overwrite an R file.
class Outputs {
public:
    explicit Outputs(std::vector<std::string> paths) : paths_(std::move(paths)) {}

    void remove() const {
        for (const std::string &path : paths_)
            std::filesystem::remove(path);
    }
    // Throws unless every picture is there and has the size of the sources.
    void check(const char *who, int width, int height) const {
        for (const std::string &path : paths_) {
            const auto picture =
                framework::Picture::Open(framework::make<framework::FolderItem>(path));
            if (!picture || picture->Width() != width || picture->Height() != height)
                throw std::runtime_error(std::string(who) + " did not extract " + path);
        }
    }

private:
    std::vector<std::string> paths_;
};

Spent runProgram(TimedWindow &window, kelvarobench::ProgramSession &session) {
    window.completions = 0;
    window.inHandlers = {};
    // The last completion comes after its command has been waited for, and the check runs in the
    // same event, right after its handler.
    const Spent spent = timed([&] {
        window.PushButton1_Action();
        while (window.completions < Completions)
            framework::RuntimeWaitForEvents(100);
    });
    if (!session.dialogs().messages.empty())
        throw std::runtime_error("the program said: " + session.dialogs().messages.front());
    return spent;
}

Spent runPeer(const std::string &script) {
    int status = 0;
    const Spent spent = timed([&] { status = kelvarobench::runShell(script); });
    if (status != 0)
        throw std::runtime_error("the exiftool script ended with status " + std::to_string(status));
    return spent;
}

// A stereo file of camera-like pictures of the two scenes.
void writeMpo(const std::string &path, int width, int height, int rightScene, int leftScene) {
    const std::string mpo = kelvarotest::makeMpo(
        kelvarobench::cameraLikeJpeg(width, height, rightScene),
        kelvarobench::cameraLikeJpeg(width, height, leftScene));
    kelvarobench::writeDurably(path, reinterpret_cast<const unsigned char *>(mpo.data()),
                               mpo.size());
}

void runSize(kelvarobench::ProgramSession &session, const kelvarobench::Options &options, int w,
             int h) {
    kelvarobench::ScratchFolder folder;
    writeMpo(folder / "first.mpo", w, h, 0, 1);
    writeMpo(folder / "second.mpo", w, h, 2, 3);

    auto window = framework::make<TimedWindow>();
    window->Constructor();
    window->RadioButton2_Action();  // photoscope
    window->bildpfad1 = shellPath(folder / "first.mpo");
    window->bildpfad2 = shellPath(folder / "second.mpo");

    const std::string script = kelvaro::rightImageCommand(window->bildpfad1) + " & " +
                               kelvaro::leftImageCommand(window->bildpfad1) + " & " +
                               kelvaro::rightImageCommand(window->bildpfad2) + " & " +
                               kelvaro::leftImageCommand(window->bildpfad2) + " & wait";
    const Outputs outputs({folder / "firstR.jpg", folder / "firstL.jpg", folder / "secondR.jpg",
                           folder / "secondL.jpg"});

    std::printf("extraction of two MPO files of %d x %d pictures, runs of each: %d, load average "
                "%s\n",
                w, h, options.runs, kelvarobench::loadAverage().c_str());
    // One untimed run of each first, so that exiftool and the files are in the page cache for
    // both alike.
    if (!options.tiny) {
        outputs.remove();
        runProgram(*window, session);
        outputs.remove();
        runPeer(script);
    }
    Runs program, programCpu, handlers, peer, peerCpu;
    for (int i = 0; i < options.runs; ++i) {
        outputs.remove();
        const Spent byProgram = runProgram(*window, session);
        program.add(byProgram.wall);
        programCpu.add(byProgram.cpu);
        handlers.add(window->inHandlers);
        outputs.check("the program", w, h);
        outputs.remove();
        const Spent byPeer = runPeer(script);
        peer.add(byPeer.wall);
        peerCpu.add(byPeer.cpu);
        outputs.check("the exiftool script", w, h);
    }
    window->Close();

    std::printf("program: run exiftool's four runners, the thumbnails shown at each completion, "
                "the check of the four pictures\n");
    std::printf("  wall                                   %s\n", program.summary().c_str());
    std::printf("  CPU (its threads and its commands)     %s\n", programCpu.summary().c_str());
    std::printf("  wall in CmdComplete                    %s\n", handlers.summary().c_str());
    std::printf("peer: one /bin/sh runs the same four exiftool lines side by side and waits for "
                "all four\n");
    std::printf("  wall                                   %s\n", peer.summary().c_str());
    std::printf("  CPU (the shells and exiftool)          %s\n", peerCpu.summary().c_str());
    std::printf("extraction %dx%d ratio: wall %.2f, CPU %.2f\n", w, h,
                program.median() / peer.median(), programCpu.median() / peerCpu.median());
}

int run(const kelvarobench::Options &options) {
    kelvarobench::ProgramSession session;
    if (options.tiny) {
        runSize(session, options, options.width, options.height);
    } else {
        runSize(session, options, 1824, 1368);
        runSize(session, options, 2592, 1944);
        runSize(session, options, 6000, 4000);
    }
    std::printf("load average after: %s\n", kelvarobench::loadAverage().c_str());
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    const kelvarobench::Options options =
        kelvarobench::parseOptions(argc, argv, "extraction_bench [--tiny] [--runs N]");
    try {
        return run(options);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "extraction_bench: %s\n", e.what());
        return 1;
    }
}
