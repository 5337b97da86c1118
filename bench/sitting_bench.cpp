// A sitting: the main window's photoscope print (Window1::process) made again and again in one
// process, as a user who prints several times before quitting, from camera-like pictures of
// 2592 x 1944 (5 MP) and 6000 x 4000 (24 MP). Each size sits in a child process of its own, so
// that one sitting's heap does not carry into the other's. For every print it reports
//   peak: the peak resident memory while the print is made (VmHWM, reset before each print),
//   held: the resident memory once the program is idle again after the print,
//   wait: the longest time without events (a 2 ms timer) while the print is made and shown,
// with the peak and held memory counted above what the process held before its first print.
// Then the ratios: the highest later peak against the first print's, and what is held after the
// last print against what was held after the first. Each print must be the first one, pixel for
// pixel.
//
//   build/bench/sitting_bench          both sizes, 8 prints each
//   build/bench/sitting_bench --tiny   320 x 240 pictures, 2 prints (what CTest runs)
#include "benchsupport.h"

#include "camerapictures.h"
#include "window1.h"

#include "framework/controls.h"
#include "framework/eventloop.h"
#include "framework/folderitem.h"
#include "framework/picture.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using framework::Picture;
using framework::Ref;

constexpr int SittingPrints = 8;

struct Measure {
    double peakMiB;
    double heldMiB;
    double waitMs;
};

void writeSources(const std::string &folder, int width, int height) {
    const char *names[] = {"firstR.jpg", "firstL.jpg", "secondR.jpg", "secondL.jpg"};
    for (int scene = 0; scene < kelvarobench::CameraScenes; ++scene) {
        const std::string jpeg = kelvarobench::cameraLikeJpeg(width, height, scene);
        kelvarobench::writeDurably(folder + "/" + names[scene],
                                   reinterpret_cast<const unsigned char *>(jpeg.data()),
                                   jpeg.size());
    }
}

// Lets the program paint what the print left to paint, and give back what it let go of.
void settle() {
    for (int i = 0; i < 20; ++i)
        framework::RuntimeWaitForEvents(10);
}

size_t digest(const Picture &print) {
    return std::hash<std::string_view>{}(std::string_view(
        reinterpret_cast<const char *>(print.pixels()),
        static_cast<size_t>(print.Height()) * print.bytesPerRow()));
}

double mib(long kib) { return kib / 1024.0; }

// The sitting itself, in this process: prints photoscope prints of the pictures in folder.
int sitting(const std::string &folder, int prints) {
    kelvarobench::ProgramSession session;
    auto window = kelvaro::implicit::Window1();
    window->bildpfad1 = framework::make<framework::FolderItem>(folder + "/first.mpo")->ShellPath();
    window->bildpfad2 = framework::make<framework::FolderItem>(folder + "/second.mpo")->ShellPath();
    settle();
    const auto watch = framework::make<kelvarobench::Responsiveness>();
    const long baseline = kelvarobench::residentKiB();
    std::vector<Measure> measures;
    size_t firstDigest = 0;
    for (int i = 0; i < prints; ++i) {
        kelvarobench::resetPeakResident();
        watch->start();
        window->process();
        settle();
        const double wait = std::chrono::duration<double, std::milli>(watch->stop()).count();
        const long peak = kelvarobench::peakResidentKiB();
        const long held = kelvarobench::residentKiB();
        if (!session.dialogs().messages.empty())
            throw std::runtime_error("the program said: " + session.dialogs().messages.front());
        const Ref<Picture> print = window->control<framework::Canvas>("Canvas5")->Backdrop();
        if (!print)
            throw std::runtime_error("the preview holds no print");
        const size_t d = digest(*print);
        if (i == 0)
            firstDigest = d;
        else if (d != firstDigest)
            throw std::runtime_error("print " + std::to_string(i + 1) + " differs from the first");
        measures.push_back({mib(peak - baseline), mib(held - baseline), wait});
        std::printf("  print %d: peak %.0f MiB, held %.0f MiB, longest wait %.1f ms\n", i + 1,
                    measures.back().peakMiB, measures.back().heldMiB, wait);
    }
    window->Close();
    double laterPeak = 0, longestWait = 0;
    for (const Measure &m : measures) {
        laterPeak = &m == &measures.front() ? 0 : std::max(laterPeak, m.peakMiB);
        longestWait = std::max(longestWait, m.waitMs);
    }
    std::printf("ratio highest later peak/first peak: %.2f\n", laterPeak / measures.front().peakMiB);
    std::printf("ratio held after print %d/held after print 1: %.2f\n", prints,
                measures.back().heldMiB / measures.front().heldMiB);
    std::printf("longest wait over the sitting: %.1f ms\n", longestWait);
    return 0;
}

std::string thisExecutable() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        throw std::runtime_error("cannot find this executable");
    return std::string(path, static_cast<size_t>(length));
}

int run(const kelvarobench::Options &options) {
    std::printf("load average before: %s\n", kelvarobench::loadAverage().c_str());
    std::vector<std::pair<int, int>> sizes = {{2592, 1944}, {6000, 4000}};
    const int prints = options.tiny ? 2 : SittingPrints;
    if (options.tiny)
        sizes = {{options.width, options.height}};
    const std::string self = thisExecutable();
    for (const auto &[width, height] : sizes) {
        const kelvarobench::ScratchFolder folder;
        writeSources(folder.path(), width, height);
        std::printf("photoscope %dx%d, %d prints in one sitting\n", width, height, prints);
        std::fflush(stdout);
        const std::string command = "'" + self + "' --sitting '" + folder.path() + "' " +
                                    std::to_string(prints);
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("the sitting at " + std::to_string(width) + "x" +
                                     std::to_string(height) + " failed");
    }
    std::printf("load average after: %s\n", kelvarobench::loadAverage().c_str());
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    try {
        if (argc == 4 && std::string_view(argv[1]) == "--sitting")
            return sitting(argv[2], std::atoi(argv[3]));
        return run(kelvarobench::parseOptions(argc, argv,
                                              "sitting_bench [--tiny]"));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sitting_bench: %s\n", e.what());
        return 1;
    }
}
