// "process jpg" from camera-like pictures of 2592 x 1944 (5 MP) and 6000 x 4000 (24 MP): the
// photoscope print of four (Window1::process) and the loreo print of two (Window1::process2),
// each from the call to the saved file, against
//   floor 1, one thread: libjpeg-turbo alone reading and decoding the sources one after the
//     other and encoding and writing (fsync, as the program's save does) a print of the same
//     size at the program's settings, on the calling thread alone;
//   floor all, every core: the same print as the program's, pixel for pixel, made the plain
//     way: the sources read and decoded side by side on threads of its own (Picture::Open on
//     each, the decoder call the program makes), the upper row turned with a plain loop, the
//     lower row copied, the loreo halves magnified with the framework's DrawPicture, and the
//     print encoded with the framework's encoder (FolderItem::SaveAsJPEG, strips on every core);
//   ImageMagick: the same print composed from the same files by one convert command line (at
//     5 MP only: at 24 MP its resource policy refuses one print and the other takes minutes).
// They take turns in one run; the ratios follow. Before them, in child processes of their own,
// the peak memory of the photoscope step (the program's and both floors'), and the memory the
// program still holds when it is idle after the step, against the pictures its canvases hold.
//
//   build/bench/prints_bench            both sizes, 5 runs of each
//   build/bench/prints_bench --runs 9   more runs
//   build/bench/prints_bench --tiny     320 x 240 pictures, one run (what CTest runs)
//
// What floor 1 leaves out is work that is the layout's, not the codec's. Photoscope: it decodes
// every source straight into its place in the print, the upper row unturned, and keeps no source.
// Loreo: it decodes both sources, then encodes the program's own print, taken from the preview of
// the program's latest run, so the magnification is left out. The program must keep the sources,
// which its thumbnails show, so its memory cannot come down to floor 1's: floor all keeps them too.
#include "benchsupport.h"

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
    Ref<framework::FolderItem> item(const std::string &name) const {
        return framework::make<framework::FolderItem>(*this / name);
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
    kelvarobench::writeDurably(path, jpeg, size);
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

// ---- floor all: the program's print, the plain way, on every core

// The sources read and decoded side by side, one thread each.
std::vector<Ref<Picture>> decodeSideBySide(const Files &files, std::vector<const char *> names) {
    std::vector<Ref<Picture>> pictures(names.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < names.size(); ++i)
        threads.emplace_back([&, i] { pictures[i] = Picture::Open(files.item(names[i])); });
    for (std::thread &thread : threads)
        thread.join();
    for (size_t i = 0; i < names.size(); ++i)
        if (!pictures[i])
            throw std::runtime_error(std::string("floor all cannot decode ") + names[i]);
    return pictures;
}

// Every source is width x height here, so nothing is clipped.
void turnedInto(const Picture &s, Picture &print, int x) {
    const int w = s.Width(), h = s.Height();
    for (int y = 0; y < h; ++y) {
        const uint32_t *in = s.row(h - 1 - y) + (w - 1);
        uint32_t *out = print.row(y) + x;
        for (int i = 0; i < w; ++i)
            out[i] = *(in - i) | 0xFF000000u;
    }
}

void copiedInto(const Picture &s, Picture &print, int x, int y) {
    for (int r = 0; r < s.Height(); ++r)
        std::memcpy(print.row(y + r) + x, s.row(r), s.bytesPerRow());
}

void save(const Files &files, const Ref<Picture> &print, const std::string &name) {
    if (!files.item(name)->SaveAsJPEG(print))
        throw std::runtime_error("floor all cannot save " + name);
}

Ref<Picture> floorAllPhotoscope(const Files &files) {
    const std::vector<Ref<Picture>> s =
        decodeSideBySide(files, {"firstR.jpg", "firstL.jpg", "secondR.jpg", "secondL.jpg"});
    Ref<Picture> print = Picture::New(2 * files.width, files.photoscopeHeight(), 32);
    turnedInto(*s[0], *print, files.width);
    turnedInto(*s[1], *print, 0);
    copiedInto(*s[2], *print, 0, files.lowerRow());
    copiedInto(*s[3], *print, files.width, files.lowerRow());
    save(files, print, "floorall.jpg");
    return print;
}

Ref<Picture> floorAllLoreo(const Files &files) {
    const std::vector<Ref<Picture>> s = decodeSideBySide(files, {"firstR.jpg", "firstL.jpg"});
    const Picture &R = *s[0], &L = *s[1];
    Ref<Picture> print = Picture::New(2 * R.Width(), 2 * R.Height(), 32);
    const Ref<framework::Graphics> g = print->Graphics();
    g->DrawPicture(s[1], 0, 0, 2 * L.Width(), 2 * L.Height(), L.Width() / 4, 0, L.Width(),
                   L.Height());
    g->DrawPicture(s[0], R.Width(), 0, 2 * R.Width(), 2 * R.Height(), R.Width() / 4, 0,
                   R.Width(), R.Height());
    save(files, print, "floorall.jpg");
    return print;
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

// A timer of 2 ms that keeps the longest time between its events while the program works: how
// long a click, a tick or Quit could wait for an answer.
class Responsiveness : public framework::Timer {
public:
    Responsiveness() {
        setPeriod(2);
        setEnabled(false);
    }
    void start() {
        last_ = std::chrono::steady_clock::now();
        longest_ = {};
        setEnabled(true);
    }
    // The longest wait of the run, up to now.
    std::chrono::steady_clock::duration stop() {
        setEnabled(false);
        Action();
        return longest_;
    }
    void Action() override {
        const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }

private:
    std::chrono::steady_clock::time_point last_;
    std::chrono::steady_clock::duration longest_{};
};

// Lets the program paint what its last step left to paint, so that it is not done inside the next
// timed run.
void settle() {
    for (int i = 0; i < 3; ++i)
        framework::RuntimeWaitForEvents(5);
}

void checkPrint(const char *who, const std::string &path, int width, int height) {
    const auto print = Picture::Open(framework::make<framework::FolderItem>(path));
    if (!print || print->Width() != width || print->Height() != height)
        throw std::runtime_error(std::string(who) + " did not write the print " + path);
}

bool samePixels(const Picture &a, const Picture &b) {
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::memcmp(a.pixels(), b.pixels(), static_cast<size_t>(a.Height()) * a.bytesPerRow()) ==
               0;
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
    const auto floorAll = [&] { return loreo ? floorAllLoreo(files) : floorAllPhotoscope(files); };
    const auto magick = [&] {
        if (kelvarobench::runShell(command) != 0)
            throw std::runtime_error("ImageMagick failed: " + command);
    };

    program();
    settle();
    floor1();
    const bool identical = samePixels(*floorAll(), *preview(window));
    // At 24 MP Debian's resource policy for ImageMagick refuses the photoscope print, and the loreo
    // print takes it minutes: it is the peer at 5 MP and below only.
    const bool magickWorks =
        int64_t{files.width} * files.height <= 2592 * 1944 && kelvarobench::runShell(command) == 0;
    checkPrint("the program", programOut, printWidth, printHeight);
    checkPrint("floor 1", files / "floor1.jpg", printWidth, printHeight);
    checkPrint("floor all", files / "floorall.jpg", printWidth, printHeight);
    if (magickWorks)
        checkPrint("ImageMagick", files / "magick.jpg", printWidth, printHeight);
    if (!identical)
        throw std::runtime_error(std::string(name) + ": floor all's print differs from the program's");

    Runs programRuns, floor1Runs, floorAllRuns, magickRuns, programWaits;
    const auto watch = framework::make<Responsiveness>();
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
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::printf("%s print %d x %d from %d pictures of %d x %d, runs of each: %d\n", name,
                printWidth, printHeight, loreo ? 2 : 4, files.width, files.height, runs);
    std::printf("  program      %s   decodes side by side, framework encoder (strips on up to %u threads)\n",
                programRuns.summary().c_str(), cores);
    std::printf("  longest time without events while the program works: %s\n",
                programWaits.summary().c_str());
    std::printf("  floor 1      %s   one thread\n", floor1Runs.summary().c_str());
    std::printf("  floor all    %s   decodes side by side, framework encoder (strips on up to %u threads); the same "
                "pixels as the program's\n",
                floorAllRuns.summary().c_str(), cores);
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
        floorAllPhotoscope(files);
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
    std::printf("peak memory of the photoscope step (peak less the resident memory before it): "
                "program %.0f MiB, floor 1 %.0f MiB (keeps no source), floor all %.0f MiB (keeps "
                "the four sources, as the program's thumbnails must)\n",
                program.stepMiB(), floor1.stepMiB(), floorAll.stepMiB());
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
    std::vector<std::pair<int, int>> sizes = {{2592, 1944}, {6000, 4000}};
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
