// "run exiftool" in photoscope mode for two MPO files of 2592 x 1944 pictures: the program's four
// runners, from PushButton1_Action to the last of the four CmdComplete calls, against the peer:
// the same four exiftool command lines one after another in one /bin/sh script. Both run in turns
// in the same process, and the ratio program / peer is printed at the end.
//
//   build/bench/extraction_bench            full size, 5 runs of each
//   build/bench/extraction_bench --runs 9   more runs
//   build/bench/extraction_bench --tiny     320 x 240 pictures, one run (what CTest runs)
//
// The program's time includes the thumbnails that its completion handler decodes every time a
// runner ends (also shown on their own); the check of the results, which comes after the last
// handler, is not part of it.
#include "benchsupport.h"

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

namespace {

using Clock = std::chrono::steady_clock;
using kelvarobench::Runs;

constexpr int Completions = 4;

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

Clock::duration runProgram(TimedWindow &window, kelvarobench::ProgramSession &session) {
    window.completions = 0;
    window.inHandlers = {};
    const Clock::time_point start = Clock::now();
    window.PushButton1_Action();
    while (window.completions < Completions)
        framework::RuntimeWaitForEvents(100);
    if (!session.dialogs().messages.empty())
        throw std::runtime_error("the program said: " + session.dialogs().messages.front());
    return window.lastCompletion - start;
}

Clock::duration runPeer(const std::string &script) {
    const Clock::time_point start = Clock::now();
    const int status = kelvarobench::runShell(script);
    const Clock::duration elapsed = Clock::now() - start;
    if (status != 0)
        throw std::runtime_error("the exiftool script ended with status " + std::to_string(status));
    return elapsed;
}

int run(const kelvarobench::Options &options) {
    kelvarobench::ScratchFolder folder;
    const int w = options.width, h = options.height;
    // Seeds 0 and 2, 3 and 5: the two pictures of each file differ clearly, as a stereo pair's do.
    kelvarotest::writeMpo(folder / "first.mpo", kelvarotest::gradientImage(w, h, 0),
                          kelvarotest::gradientImage(w, h, 2));
    kelvarotest::writeMpo(folder / "second.mpo", kelvarotest::gradientImage(w, h, 3),
                          kelvarotest::gradientImage(w, h, 5));

    kelvarobench::ProgramSession session;
    auto window = framework::make<TimedWindow>();
    window->Constructor();
    window->RadioButton2_Action();  // photoscope
    window->bildpfad1 = shellPath(folder / "first.mpo");
    window->bildpfad2 = shellPath(folder / "second.mpo");

    const std::string script = kelvaro::rightImageCommand(window->bildpfad1) + "; " +
                               kelvaro::leftImageCommand(window->bildpfad1) + "; " +
                               kelvaro::rightImageCommand(window->bildpfad2) + "; " +
                               kelvaro::leftImageCommand(window->bildpfad2);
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
    Runs program, handlers, peer;
    for (int i = 0; i < options.runs; ++i) {
        outputs.remove();
        program.add(runProgram(*window, session));
        handlers.add(window->inHandlers);
        outputs.check("the program", w, h);
        outputs.remove();
        peer.add(runPeer(script));
        outputs.check("the exiftool script", w, h);
    }
    window->Close();

    std::printf("program (four runners)          %s\n", program.summary().c_str());
    std::printf("  of which in CmdComplete       %s\n", handlers.summary().c_str());
    std::printf("peer (one script, in turn)      %s\n", peer.summary().c_str());
    std::printf("extraction ratio: %.2f\n", program.median() / peer.median());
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
