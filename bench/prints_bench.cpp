// "process jpg" from camera-like pictures of 1824 x 1368 (the camera's own size), 2592 x 1944
// (5 MP) and 6000 x 4000 (24 MP): the photoscope print of four (Window1::process) and the loreo
// print of two (Window1::process2), each from the call to the saved file, against
//   floor 1, one thread: libjpeg-turbo alone reading and decoding the sources one after the
//     other and encoding and saving a print of the same size at the program's settings, on the
//     calling thread alone;
//   floor all, every core, none of the program's code (allcoresfloor.cpp, stripencoder.cpp): the
//     program's print, pixel for pixel. TurboJPEG decodes the sources side by side on threads of
//     its own, the photoscope's straight into their places in the print (the upper row bottom up,
//     then each row reversed in place), the loreo's into buffers that its own bilinear
//     magnification reads strip by strip just before each strip is encoded; its own encoder
//     encodes the print in strips on as many threads as the program may use, joined at restart
//     markers;
//   ImageMagick: the same print composed from the same files by one convert command line (at
//     5 MP and below: at 24 MP its resource policy refuses one print and the other takes minutes).
// Both floors save as the program saves: a new file in the print's folder, fsync, rename. They
// take turns in one run; the ratios follow. The first, untimed run checks that floor all's print
// is the program's, pixel for pixel, and that both saved files decode to the same pixels. Before
// the runs, in child processes of their own, the peak memory of the photoscope step (the
// program's and both floors'), and the memory the program still holds when it is idle after the
// step, against the pictures its canvases hold.
//
//   build/bench/prints_bench            every size, 5 runs of each
//   build/bench/prints_bench --runs 9   more runs
//   build/bench/prints_bench --tiny     320 x 240 pictures, one run (what CTest runs)
//
// What floor 1 leaves out is work that is the layout's, not the codec's. Photoscope: it decodes
// every source straight into its place in the print, the upper row unturned. Loreo: it decodes
// both sources, then encodes the program's own print, taken from the preview of the program's
// latest run, so the magnification is left out. Neither floor keeps a source; the program must,
// for its thumbnails, so its memory cannot come down to the floors'.
#include "benchsupport.h"

#include "allcoresfloor.h"

#include "camerapictures.h"
#include "window1.h"

#include "framework/controls.h"
#include "framework/eventloop.h"
#include "framework/folderitem.h"
#include "framework/graphics.h"
#include "framework/picture.h"

#include <turbojpeg.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using framework::Picture;
using framework::Ref;
using kelvarobench::Runs;

// The program's settings: quality 90, 4:2:0, and the decoder's strictness.
constexpr int Quality = 90;
constexpr int DecodeFlags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
// The photoscope print's height in picture heights, in single precision as the program has it.
constexpr float HeightFactor = 2.1583f;
// Debian's ImageMagick by its full path: what is measured is ImageMagick itself, not whatever
// a PATH puts in front of it.
constexpr const char *Convert = "/usr/bin/convert";

// The sources and prints of one benchmark run, all in one folder: first.mpo and second.mpo stand
// for the MPO files, whose pictures exiftool would have written as firstR.jpg and so on.
struct Files {
    std::string folder;
    int width;
    int height;

    std::string operator/(const std::string &name) const { return folder + "/" + name; }
    std::string shell(const std::string &name) const {
        return framework::make<framework::FolderItem>(*this / name)->ShellPath();
    }
    kelvarobench::PrintSources sources() const {
        return {*this / "firstR.jpg", *this / "firstL.jpg", *this / "secondR.jpg",
                *this / "secondL.jpg", width, height};
    }
    int photoscopeHeight() const {
        return static_cast<int>(height * static_cast<double>(HeightFactor));
    }
    int lowerRow() const {
        return static_cast<int>(height * static_cast<double>(HeightFactor) - height);
    }
};

void writeSources(const Files &files) {
    const char *names[] = {"firstR.jpg", "firstL.jpg", "secondR.jpg", "secondL.jpg"};
    for (int scene = 0; scene < kelvarobench::CameraScenes; ++scene) {
        const std::string jpeg = kelvarobench::cameraLikeJpeg(files.width, files.height, scene);
        kelvarobench::writeDurably(files / names[scene],
                                   reinterpret_cast<const unsigned char *>(jpeg.data()),
                                   jpeg.size());
    }
}

// ---- floor 1: libjpeg-turbo on one thread

class Turbo {
public:
    explicit Turbo(tjhandle handle) : handle_(handle) {
        if (!handle_)
            throw std::runtime_error(std::string("TurboJPEG: ") + tjGetErrorStr2(nullptr));
    }
    Turbo(const Turbo &) = delete;
    Turbo &operator=(const Turbo &) = delete;
    ~Turbo() { tjDestroy(handle_); }
    tjhandle get() const { return handle_; }

private:
    tjhandle handle_;
};

// Decodes the file into width x height pixels at out, rows pitch bytes apart, as the program's
// 32-bit words (bytes B, G, R, A).
void decodeInto(const std::string &path, unsigned char *out, int pitch, int width, int height) {
    const Turbo decoder(tjInitDecompress());
    const std::vector<unsigned char> jpeg = kelvarobench::readWhole(path);
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(decoder.get(), jpeg.data(), jpeg.size(), &w, &h, &subsampling,
                            &colourspace) != 0 ||
        w != width || h != height ||
        tjDecompress2(decoder.get(), jpeg.data(), jpeg.size(), out, width, pitch, height,
                      TJPF_BGRA, DecodeFlags) != 0)
        throw std::runtime_error("the floor cannot decode " + path);
}

void encodeToFile(const unsigned char *pixels, int width, int height, const std::string &path) {
    const Turbo encoder(tjInitCompress());
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    const int status = tjCompress2(encoder.get(), pixels, width, width * 4, height, TJPF_BGRX,
                                   &jpeg, &size, TJSAMP_420, Quality, 0);
    const std::unique_ptr<unsigned char, void (*)(unsigned char *)> owned(jpeg, tjFree);
    if (status != 0)
        throw std::runtime_error("the floor cannot encode " + path);
    kelvarobench::replaceDurably(path, jpeg, size);
}

void floorPhotoscope(const Files &files, const std::string &out) {
    const int w = files.width, h = files.height;
    const int printWidth = 2 * w, printHeight = files.photoscopeHeight(), lower = files.lowerRow();
    const size_t pitch = static_cast<size_t>(printWidth) * 4;
    const std::unique_ptr<unsigned char[]> print(new unsigned char[pitch * printHeight]);
    // The band between the rows is paper; the rows themselves are covered by the sources.
    std::memset(print.get() + pitch * h, 0xFF, pitch * (lower - h));
    const auto at = [&](int x, int y) {
        return print.get() + pitch * y + static_cast<size_t>(x) * 4;
    };
    decodeInto(files / "firstL.jpg", at(0, 0), static_cast<int>(pitch), w, h);
    decodeInto(files / "firstR.jpg", at(w, 0), static_cast<int>(pitch), w, h);
    decodeInto(files / "secondR.jpg", at(0, lower), static_cast<int>(pitch), w, h);
    decodeInto(files / "secondL.jpg", at(w, lower), static_cast<int>(pitch), w, h);
    encodeToFile(print.get(), printWidth, printHeight, out);
}

// The sources are decoded into fresh buffers, as any way of making the print must hold them, and
// then let go: the print to encode is already made.
void floorLoreo(const Files &files, const Picture &print, const std::string &out) {
    const size_t bytes = static_cast<size_t>(files.width) * files.height * 4;
    for (const char *name : {"firstL.jpg", "firstR.jpg"}) {
        const std::unique_ptr<unsigned char[]> pixels(new unsigned char[bytes]);
        decodeInto(files / name, pixels.get(), files.width * 4, files.width, files.height);
    }
    encodeToFile(reinterpret_cast<const unsigned char *>(print.pixels()), print.Width(),
                 print.Height(), out);
}

// ---- floor all: TurboJPEG and the benchmark's own code on every core

// As many threads as the program may use: its helpers and the thread that waits for them add up
// to the number of processors.
unsigned programThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

kelvarobench::FloorPrint floorAllPrint(const Files &files, bool loreo) {
    const std::string out = files / "floorall.jpg";
    return loreo ? kelvarobench::loreoOnAllCores(files.sources(), programThreads(), out)
                 : kelvarobench::photoscopeOnAllCores(files.sources(), files.photoscopeHeight(),
                                                      files.lowerRow(), programThreads(), out);
}

// ---- ImageMagick

std::string magickPhotoscope(const Files &files, const std::string &out) {
    return std::string(Convert) + " -size " + std::to_string(2 * files.width) + "x" +
           std::to_string(files.photoscopeHeight()) + " xc:white \\( " + files.shell("firstL.jpg") +
           " " + files.shell("firstR.jpg") + " -rotate 180 +append \\) -geometry +0+0 -composite" +
           " \\( " + files.shell("secondR.jpg") + " " + files.shell("secondL.jpg") +
           " +append \\) -geometry +0+" + std::to_string(files.lowerRow()) + " -composite" +
           " -quality 90 -sampling-factor 4:2:0 " + out;
}

// The central half of each picture, magnified twice with the program's bilinear filter.
std::string magickLoreo(const Files &files, const std::string &out) {
    const std::string crop = " -crop " + std::to_string(files.width / 2) + "x" +
                             std::to_string(files.height) + "+" +
                             std::to_string(files.width / 4) + "+0 +repage";
    return std::string(Convert) + " \\( " + files.shell("firstL.jpg") + crop + " \\) \\( " +
           files.shell("firstR.jpg") + crop + " \\) -filter Triangle -resize 200% +append" +
           " -quality 90 -sampling-factor 4:2:0 " + out;
}

// ---- the program

// Lets the program paint what its last step left to paint, so that it is not done inside the next
// timed run.
void settle() {
    for (int i = 0; i < 3; ++i)
        framework::RuntimeWaitForEvents(5);
}

// The print's file decoded, after a check that it has the print's size.
Ref<Picture> openPrint(const char *who, const std::string &path, int width, int height) {
    auto print = Picture::Open(framework::make<framework::FolderItem>(path));
    if (!print || print->Width() != width || print->Height() != height)
        throw std::runtime_error(std::string(who) + " did not write the print " + path);
    return print;
}

bool samePixels(const uint32_t *pixels, int width, int height, const Picture &b) {
    return width == b.Width() && height == b.Height() &&
           std::memcmp(pixels, b.pixels(), static_cast<size_t>(height) * b.bytesPerRow()) == 0;
}

Clock::duration timed(const std::function<void()> &step) {
    const Clock::time_point start = Clock::now();
    step();
    return Clock::now() - start;
}

void runProgramStep(kelvaro::Window1 &window, kelvarobench::ProgramSession &session, bool loreo) {
    if (loreo)
        window.process2();
    else
        window.process();
    if (!session.dialogs().messages.empty())
        throw std::runtime_error("the program said: " + session.dialogs().messages.front());
}


Ref<Picture> preview(kelvaro::Window1 &window) {
    return window.control<framework::Canvas>("Canvas5")->Backdrop();
}

// One print four ways, in turns after one untimed run of each.
void compare(const char *name, bool loreo, const Files &files, kelvaro::Window1 &window,
             kelvarobench::ProgramSession &session, int runs) {
    const int printWidth = 2 * files.width;
    const int printHeight = loreo ? 2 * files.height : files.photoscopeHeight();
    const std::string programOut = files / (loreo ? "firstD.jpg" : "firstE.jpg");
    const std::string command = loreo ? magickLoreo(files, files.shell("magick.jpg"))
                                      : magickPhotoscope(files, files.shell("magick.jpg"));
    const auto program = [&] { runProgramStep(window, session, loreo); };
    const auto floor1 = [&] {
        if (loreo)
            floorLoreo(files, *preview(window), files / "floor1.jpg");
        else
            floorPhotoscope(files, files / "floor1.jpg");
    };
    const auto floorAll = [&] { return floorAllPrint(files, loreo); };
    const auto magick = [&] {
        if (kelvarobench::runShell(command) != 0)
            throw std::runtime_error("ImageMagick failed: " + command);
    };

    program();
    settle();
    floor1();
    const kelvarobench::FloorPrint floorPrint = floorAll();
    const bool identical =
        samePixels(floorPrint.pixels.get(), floorPrint.width, floorPrint.height, *preview(window));
    // At 24 MP Debian's resource policy for ImageMagick refuses the photoscope print, and the loreo
    // print takes it minutes: it is the peer at 5 MP and below only.
    const bool magickWorks =
        int64_t{files.width} * files.height <= 2592 * 1944 && kelvarobench::runShell(command) == 0;
    const Ref<Picture> programFile = openPrint("the program", programOut, printWidth, printHeight);
    openPrint("floor 1", files / "floor1.jpg", printWidth, printHeight);
    const Ref<Picture> floorFile =
        openPrint("floor all", files / "floorall.jpg", printWidth, printHeight);
    if (magickWorks)
        openPrint("ImageMagick", files / "magick.jpg", printWidth, printHeight);
    if (!identical)
        throw std::runtime_error(std::string(name) + ": floor all's print differs from the program's");
    if (!samePixels(floorFile->pixels(), floorFile->Width(), floorFile->Height(), *programFile))
        throw std::runtime_error(std::string(name) +
                                 ": floor all's file decodes to other pixels than the program's");

    Runs programRuns, floor1Runs, floorAllRuns, magickRuns, programWaits;
    const auto watch = framework::make<kelvarobench::Responsiveness>();
    for (int i = 0; i < runs; ++i) {
        watch->start();
        programRuns.add(timed(program));
        programWaits.add(watch->stop());
        settle();
        floor1Runs.add(timed(floor1));
        floorAllRuns.add(timed(floorAll));
        if (magickWorks)
            magickRuns.add(timed(magick));
    }
    const unsigned threads = programThreads();
    std::printf("%s print %d x %d from %d pictures of %d x %d, runs of each: %d\n", name,
                printWidth, printHeight, loreo ? 2 : 4, files.width, files.height, runs);
    std::printf("  program      %s   %s from the call to the saved file: its decoder, layout, "
                "strip encoder (up to %u threads) and save (temporary file, fsync, rename), and "
                "its canvases\n",
                programRuns.summary().c_str(), loreo ? "Window1::process2" : "Window1::process",
                threads);
    std::printf("  longest time without events while the program works: %s\n",
                programWaits.summary().c_str());
    std::printf("  floor 1      %s   one thread: TurboJPEG decodes %s, one encoder call, saved as "
                "the program saves\n",
                floor1Runs.summary().c_str(),
                loreo ? "both sources, the program's print is encoded"
                      : "each source straight into the print, unturned");
    std::printf("  floor all    %s   %u threads of its own, none of the program's code: TurboJPEG "
                "decodes the sources side by side %s, its own strip encoder, saved as the program "
                "saves; the same print as the program's, and the saved files decode to the same "
                "pixels\n",
                floorAllRuns.summary().c_str(), threads,
                loreo ? "into buffers, its own bilinear magnification strip by strip before each "
                        "strip is encoded"
                      : "straight into the print, the upper row turned in place");
    if (magickWorks)
        std::printf("  imagemagick  %s   as many threads as it takes\n", magickRuns.summary().c_str());
    else
        std::printf("  imagemagick  not run at this size\n");
    std::printf("%s %dx%d ratio program/floor all: %.2f\n", name, files.width, files.height,
                programRuns.median() / floorAllRuns.median());
    std::printf("%s %dx%d ratio program/floor 1: %.2f\n", name, files.width, files.height,
                programRuns.median() / floor1Runs.median());
    if (magickWorks)
        std::printf("%s %dx%d ratio imagemagick/floor all: %.2f\n", name, files.width,
                    files.height, magickRuns.median() / floorAllRuns.median());
}

// ---- memory, each in a child process of its own

// The bytes of the pictures the main window's canvases hold, in KiB.
long canvasPicturesKiB(kelvaro::Window1 &window) {
    long bytes = 0;
    for (const char *name : {"Canvas1", "Canvas2", "Canvas3", "Canvas4", "Canvas5"})
        if (const Ref<Picture> p = window.control<framework::Canvas>(name)->Backdrop())
            bytes += static_cast<long>(p->Height()) * static_cast<long>(p->bytesPerRow());
    return bytes / 1024;
}

// A fresh process that makes the photoscope print once, after reporting what it holds before the
// step. The program's also reports, once it is idle after the step, its resident memory and the
// pictures of its canvases, before and after.
int memoryChild(std::string_view who, const Files &files) {
    if (who == "floor1") {
        kelvarobench::reportBaseline();
        floorPhotoscope(files, files / "floor1.jpg");
        return 0;
    }
    if (who == "floorall") {
        kelvarobench::reportBaseline();
        floorAllPrint(files, false);
        return 0;
    }
    kelvarobench::ProgramSession session;
    auto window = kelvaro::implicit::Window1();
    window->bildpfad1 = files.shell("first.mpo");
    window->bildpfad2 = files.shell("second.mpo");
    settle();
    const long picturesBefore = canvasPicturesKiB(*window);
    kelvarobench::reportBaseline();
    runProgramStep(*window, session, false);
    settle();
    kelvarobench::reportFurther(kelvarobench::residentKiB());
    kelvarobench::reportFurther(picturesBefore);
    kelvarobench::reportFurther(canvasPicturesKiB(*window));
    window->Close();
    return 0;
}

void reportMemory(const Files &files) {
    const auto measure = [&](const char *who) {
        return kelvarobench::measureChild({"--memory-child", who, files.folder,
                                           std::to_string(files.width),
                                           std::to_string(files.height)});
    };
    const kelvarobench::ChildMemory program = measure("program");
    const kelvarobench::ChildMemory floor1 = measure("floor1");
    const kelvarobench::ChildMemory floorAll = measure("floorall");
    if (!program.succeeded || !floor1.succeeded || !floorAll.succeeded ||
        program.further.size() != 3)
        throw std::runtime_error("a child process measuring memory failed");
    const std::string size = std::to_string(files.width) + "x" + std::to_string(files.height);
    const double sources = 4.0 * files.width * files.height * 4 / 1048576.0;
    std::printf("peak memory of the photoscope step (peak less the resident memory before it): "
                "program %.0f MiB, floor 1 %.0f MiB, floor all %.0f MiB (the floors keep no "
                "source; the program's thumbnails keep the four, %.0f MiB decoded)\n",
                program.stepMiB(), floor1.stepMiB(), floorAll.stepMiB(), sources);
    std::printf("photoscope %s ratio peak memory program/floor 1: %.2f\n", size.c_str(),
                program.stepMiB() / floor1.stepMiB());
    std::printf("photoscope %s ratio peak memory program/floor all: %.2f\n", size.c_str(),
                program.stepMiB() / floorAll.stepMiB());
    const double held = (program.further[0] - program.baselineKiB) / 1024.0;
    const double pictures = (program.further[2] - program.further[1]) / 1024.0;
    std::printf("idle after the photoscope print: %.0f MiB more resident than before it, for "
                "%.0f MiB more pictures in the canvases (VmRSS of /proc/self/status)\n",
                held, pictures);
    std::printf("photoscope %s ratio idle memory/canvas pictures: %.2f\n", size.c_str(),
                held / pictures);
}

void compareBoth(const Files &files, kelvarobench::ProgramSession &session, int runs) {
    auto window = kelvaro::implicit::Window1();
    window->bildpfad1 = files.shell("first.mpo");
    window->bildpfad2 = files.shell("second.mpo");
    compare("photoscope", false, files, *window, session, runs);
    compare("loreo", true, files, *window, session, runs);
    window->Close();
}

int run(const kelvarobench::Options &options) {
    std::printf("load average before: %s\n", kelvarobench::loadAverage().c_str());
    std::vector<std::pair<int, int>> sizes = {{1824, 1368}, {2592, 1944}, {6000, 4000}};
    if (options.tiny)
        sizes = {{options.width, options.height}};
    std::vector<std::unique_ptr<kelvarobench::ScratchFolder>> folders;
    std::vector<Files> files;
    for (const auto &[width, height] : sizes) {
        folders.push_back(std::make_unique<kelvarobench::ScratchFolder>());
        files.push_back({folders.back()->path(), width, height});
        writeSources(files.back());
    }
    // First, while this process is still small: a child starts with what its parent holds.
    for (const Files &f : files)
        reportMemory(f);
    kelvarobench::ProgramSession session;
    for (const Files &f : files)
        compareBoth(f, session, options.runs);
    std::printf("load average after: %s\n", kelvarobench::loadAverage().c_str());
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    try {
        if (argc == 6 && std::string_view(argv[1]) == "--memory-child")
            return memoryChild(argv[2], Files{argv[3], std::atoi(argv[4]), std::atoi(argv[5])});
        return run(kelvarobench::parseOptions(argc, argv, "prints_bench [--tiny] [--runs N]"));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "prints_bench: %s\n", e.what());
        return 1;
    }
}
