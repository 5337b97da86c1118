// The palette plug-in on 2592 x 1944 pictures, loaded and called by the runtime as the program
// does, against
//   the literal reference of the plug-in tests (a linear nearest search per pixel, a scan of every
//     counter per palette choice): CreatePicturePalette and each of the three picture transforms;
//   the floor, libjpeg-turbo reading and decoding the same JPEG into a fresh buffer, and the peers
//     a user would pick, each timed as a whole command: ImageMagick's convert with -colors 256
//     -dither FloydSteinberg to a GIF, and pngquant to 256 colours (Floyd-Steinberg is its default)
//     from a PNG of the same pixels, at its default speed and at its fastest (--speed 11, which
//     its manual says also leaves dithering out): CreatePicturePalette plus
//     TransformBetterDithering.
// Then the working memory of CreatePicturePalette: what it calloc'ed at most, counted in this
// process, and how far it raised the resident memory of a child process of its own.
//
//   build/bench/palette_bench            full size, 5 runs of each
//   build/bench/palette_bench --runs 9   more runs
//   build/bench/palette_bench --tiny     320 x 240 pictures, one run (what CTest runs)
//
// Three pictures, all JPEG and decoded by the program (so the plug-in sees JPEG's losses as it
// would in a photograph): "camera", a camera-like photograph (a real stereo photograph of the
// test fixtures enlarged, with a sensor's grain, at quality 95), "gradient", the tests' photo-like
// picture (smooth waves, luminance texture, a little noise) at quality 90, and "plasma",
// ImageMagick's plasma fractal with a fixed seed at quality 90, noisy everywhere and far richer in
// distinct colours. Every contender takes its turn in each run; the first, untimed run also checks
// that the plug-in matches the reference byte for byte. The peers' commands read and decode their
// files and write their results, so the program's line to set beside them, "open + palette +
// TransformBetterDithering", includes Picture::Open of the JPEG (it writes no file). Then the
// quality of each result: its PSNR against the decoded source, over red, green and blue, for the
// plug-in (its palette entries put back in place of the indexes), ImageMagick's GIF and
// pngquant's PNGs, so that speed and quality are read together.
#include "benchsupport.h"

#include "camerapictures.h"
#include "mpowriter.h"
#include "pluginbinding.h"
#include "reference.h"

#include "framework/folderitem.h"
#include "framework/picture.h"
#include "framework/pluginhost.h"

#include <turbojpeg.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// ---- calloc'ed bytes, counted while a step runs

// The plug-in takes its working memory with calloc and gives it back with free. Both are replaced
// here by counting wrappers around glibc's own, which the dlopen'ed plug-in finds before libc's.
// AddressSanitizer replaces them itself, so a sanitized build counts nothing.
#if !defined(__SANITIZE_ADDRESS__)
#define PALETTE_BENCH_COUNTS_CALLOC 1

extern "C" void *__libc_calloc(size_t count, size_t size);
extern "C" void __libc_free(void *block);

namespace {

// Blocks calloc'ed while counting and not yet freed. Constant-initialised: calloc is called long
// before any constructor of this file has run.
struct CallocCount {
    static constexpr int MaxBlocks = 64;
    std::atomic<bool> counting{false};
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    void *blocks[MaxBlocks] = {};
    int64_t sizes[MaxBlocks] = {};
    int64_t live = 0;
    int64_t peak = 0;
    bool overflowed = false;

    void lock() {
        while (busy.test_and_set(std::memory_order_acquire)) {
        }
    }
    void unlock() { busy.clear(std::memory_order_release); }
};

constinit CallocCount callocCount;

}  // namespace

extern "C" void *calloc(size_t count, size_t size) {
    void *block = __libc_calloc(count, size);
    if (block && callocCount.counting.load(std::memory_order_relaxed)) {
        callocCount.lock();
        int slot = 0;
        while (slot < CallocCount::MaxBlocks && callocCount.blocks[slot])
            ++slot;
        if (slot == CallocCount::MaxBlocks) {
            callocCount.overflowed = true;
        } else {
            callocCount.blocks[slot] = block;
            callocCount.sizes[slot] = static_cast<int64_t>(malloc_usable_size(block));
            callocCount.live += callocCount.sizes[slot];
            callocCount.peak = std::max(callocCount.peak, callocCount.live);
        }
        callocCount.unlock();
    }
    return block;
}

extern "C" void free(void *block) {
    if (block && callocCount.counting.load(std::memory_order_relaxed)) {
        callocCount.lock();
        for (int slot = 0; slot < CallocCount::MaxBlocks; ++slot) {
            if (callocCount.blocks[slot] == block) {
                callocCount.blocks[slot] = nullptr;
                callocCount.live -= callocCount.sizes[slot];
                break;
            }
        }
        callocCount.unlock();
    }
    __libc_free(block);
}
#endif

namespace {

using Clock = std::chrono::steady_clock;
using framework::Picture;
using framework::Ref;
using kelvarobench::Runs;
using plugintest::reference::Method;

constexpr int Quality = 90;
constexpr int DecodeFlags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
constexpr uint32_t PlasmaSeed = 7;
// Debian's own programs by their full paths: what is measured is the peer itself, not whatever a
// PATH puts in front of it.
constexpr const char *Convert = "/usr/bin/convert";
constexpr const char *Pngquant = "/usr/bin/pngquant";
// pngquant at its default speed and at its fastest: the contender's name, its options, its file.
struct PngquantSpeed {
    const char *name;
    const char *options;
    const char *out;
};
const PngquantSpeed PngquantSpeeds[] = {
    {"pngquant", "", "pngquant.png"},
    {"pngquant --speed 11", " --speed 11", "pngquant-fast.png"},
};

std::string shell(const std::string &path) {
    return framework::make<framework::FolderItem>(path)->ShellPath();
}

void runCommand(const char *who, const std::string &command) {
    const int status = kelvarobench::runShell(command);
    if (status != 0)
        throw std::runtime_error(std::string(who) + " ended with status " + std::to_string(status) +
                                 ": " + command);
}

// ---- the pictures

struct Source {
    std::string name;
    std::string jpeg;  // what the program and ImageMagick read
    std::string png;   // the same pixels for pngquant, which reads PNG only
    int quality = Quality;  // of the JPEG
};

Source gradientSource(const kelvarobench::ScratchFolder &folder, int width, int height) {
    Source source{"gradient", folder / "gradient.jpg", folder / "gradient.png"};
    const std::string jpeg =
        kelvarotest::encodeJpeg(kelvarotest::gradientImage(width, height, 1), Quality);
    kelvarobench::writeDurably(source.jpeg, reinterpret_cast<const unsigned char *>(jpeg.data()),
                               jpeg.size());
    return source;
}

Source cameraSource(const kelvarobench::ScratchFolder &folder, int width, int height) {
    Source source{"camera", folder / "camera.jpg", folder / "camera.png",
                  kelvarobench::CameraQuality};
    const std::string jpeg = kelvarobench::cameraLikeJpeg(width, height, 0);
    kelvarobench::writeDurably(source.jpeg, reinterpret_cast<const unsigned char *>(jpeg.data()),
                               jpeg.size());
    return source;
}

Source plasmaSource(const kelvarobench::ScratchFolder &folder, int width, int height) {
    Source source{"plasma", folder / "plasma.jpg", folder / "plasma.png"};
    runCommand("ImageMagick", std::string(Convert) + " -seed " + std::to_string(PlasmaSeed) +
                                  " -size " + std::to_string(width) + "x" + std::to_string(height) +
                                  " plasma:fractal -quality " + std::to_string(Quality) +
                                  " -sampling-factor 4:2:0 " + shell(source.jpeg));
    return source;
}

Ref<Picture> openPicture(const std::string &path) {
    auto picture = Picture::Open(framework::make<framework::FolderItem>(path));
    if (!picture)
        throw std::runtime_error("the program cannot open " + path);
    return picture;
}

std::vector<uint32_t> pixelsOf(const Picture &picture) {
    return {picture.pixels(), picture.pixels() + static_cast<size_t>(picture.Width()) * picture.Height()};
}

// ---- the floor

// Reads the whole file and decodes it into a fresh buffer of the program's 32-bit words.
void decodeFloor(const std::string &path) {
    const std::unique_ptr<void, int (*)(tjhandle)> decoder(tjInitDecompress(), tjDestroy);
    const std::vector<unsigned char> jpeg = kelvarobench::readWhole(path);
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (!decoder || tjDecompressHeader3(decoder.get(), jpeg.data(), jpeg.size(), &width, &height,
                                        &subsampling, &colourspace) != 0)
        throw std::runtime_error("the floor cannot read " + path);
    const std::unique_ptr<unsigned char[]> pixels(new unsigned char[size_t{4} * width * height]);
    if (tjDecompress2(decoder.get(), jpeg.data(), jpeg.size(), pixels.get(), width, width * 4,
                      height, TJPF_BGRA, DecodeFlags) != 0)
        throw std::runtime_error("the floor cannot decode " + path);
}

// The peak signal-to-noise ratio of b against a over red, green and blue, in dB; a picture of
// another size has none (0).
double psnr(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
    if (a.size() != b.size() || a.empty())
        return 0;
    double squares = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift : {0, 8, 16}) {
            const double d = static_cast<double>(a[i] >> shift & 0xFF) -
                             static_cast<double>(b[i] >> shift & 0xFF);
            squares += d * d;
        }
    const double mean = squares / (3.0 * static_cast<double>(a.size()));
    return mean == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mean);
}

// ---- the plug-in and the reference

std::vector<uint32_t> entriesOf(kelvaro::PaletteCalculatorZQM &calculator) {
    std::vector<uint32_t> entries;
    for (int32_t i = 0; i < 256; ++i)
        entries.push_back(calculator.Col(i));
    return entries;
}

void buildPalette(kelvaro::PaletteCalculatorZQM &calculator, const Ref<Picture> &picture) {
    if (calculator.CreatePicturePalette(picture) != 251)
        throw std::runtime_error("CreatePicturePalette did not build a palette");
}

std::vector<uint8_t> transformed(kelvaro::PaletteCalculatorZQM &calculator, Method method,
                                 const Ref<Picture> &picture) {
    const Ref<framework::MemoryBlock> block =
        method == Method::Plain        ? calculator.Transform(picture)
        : method == Method::CarryError ? calculator.TransformFastDithering(picture)
                                       : calculator.TransformBetterDithering(picture);
    if (!block)
        throw std::runtime_error("a transform gave nil");
    return {block->data(), block->data() + block->Size()};
}

struct Transform {
    Method method;
    const char *name;
};
const Transform Transforms[] = {{Method::Plain, "Transform"},
                                {Method::CarryError, "TransformFastDithering"},
                                {Method::FloydSteinberg, "TransformBetterDithering"}};

// ---- one picture, every contender in turns

struct Contender {
    std::string name;
    std::function<void()> step;
    Runs runs;
};

Clock::duration timed(const std::function<void()> &step) {
    const Clock::time_point start = Clock::now();
    step();
    return Clock::now() - start;
}

void compare(const kelvarobench::ScratchFolder &folder, const Source &source, int runs) {
    const Ref<Picture> picture = openPicture(source.jpeg);
    const std::vector<uint32_t> pixels = pixelsOf(*picture);
    const int32_t width = picture->Width(), height = picture->Height();
    runCommand("ImageMagick", std::string(Convert) + " " + shell(source.jpeg) + " " + shell(source.png));

    kelvaro::PaletteCalculatorZQM calculator = kelvaro::PaletteCalculatorZQM::New();
    kelvaro::PaletteCalculatorZQM pipeline = kelvaro::PaletteCalculatorZQM::New();
    if (!calculator || !pipeline)
        throw std::runtime_error("the plug-in did not register PaletteCalculatorZQM");

    // Checked once, untimed: the same palette and the same indexes as the reference.
    buildPalette(calculator, picture);
    const std::vector<uint32_t> entries = entriesOf(calculator);
    if (entries != plugintest::reference::palette(pixels))
        throw std::runtime_error(source.name + ": the palette differs from the reference's");
    for (const Transform &t : Transforms)
        if (transformed(calculator, t.method, picture) !=
            plugintest::reference::indexes(pixels, width, height, entries, 256, t.method))
            throw std::runtime_error(source.name + ": " + t.name + " differs from the reference");

    const std::string magickCommand = std::string(Convert) + " " + shell(source.jpeg) +
                                      " -colors 256 -dither FloydSteinberg " +
                                      shell(folder / "magick.gif");
    const auto pngquantCommand = [&](const std::string &options, const std::string &out) {
        return std::string(Pngquant) + options + " --force --output " + shell(folder / out) +
               " 256 " + shell(source.png);
    };
    std::vector<Contender> contenders;
    contenders.push_back({"decode (libjpeg-turbo)", [&] { decodeFloor(source.jpeg); }, {}});
    contenders.push_back({"CreatePicturePalette", [&] { buildPalette(calculator, picture); }, {}});
    contenders.push_back({"palette, literal", [&] { plugintest::reference::palette(pixels); }, {}});
    for (const Transform &t : Transforms) {
        contenders.push_back({t.name, [&] { transformed(calculator, t.method, picture); }, {}});
        contenders.push_back({std::string(t.name) + ", literal", [&] {
                                  plugintest::reference::indexes(pixels, width, height, entries,
                                                                 256, t.method);
                              }, {}});
    }
    contenders.push_back({"palette + TransformBetterDithering", [&] {
                              buildPalette(pipeline, picture);
                              transformed(pipeline, Method::FloydSteinberg, picture);
                          }, {}});
    contenders.push_back({"open + palette + TransformBetterDithering", [&] {
                              const Ref<Picture> opened = openPicture(source.jpeg);
                              buildPalette(pipeline, opened);
                              transformed(pipeline, Method::FloydSteinberg, opened);
                          }, {}});
    contenders.push_back({"imagemagick", [&] { runCommand("ImageMagick", magickCommand); }, {}});
    for (const auto &[name, options, out] : PngquantSpeeds)
        contenders.push_back({name, [&, options, out] {
                                  runCommand("pngquant", pngquantCommand(options, out));
                              }, {}});
    for (Contender &c : contenders)
        c.step();
    for (int i = 0; i < runs; ++i)
        for (Contender &c : contenders)
            c.runs.add(timed(c.step));

    const auto median = [&](std::string_view name) {
        for (const Contender &c : contenders)
            if (c.name == name)
                return c.runs.median();
        throw std::logic_error("no contender " + std::string(name));
    };
    std::printf("%s picture %d x %d, JPEG at quality %d, runs of each: %d\n", source.name.c_str(),
                width, height, source.quality, runs);
    for (const Contender &c : contenders)
        std::printf("  %-42s %s\n", c.name.c_str(), c.runs.summary().c_str());
    const char *n = source.name.c_str();
    std::printf("%s ratio literal/plug-in CreatePicturePalette: %.1f\n", n,
                median("palette, literal") / median("CreatePicturePalette"));
    for (const Transform &t : Transforms)
        std::printf("%s ratio literal/plug-in %s: %.1f\n", n, t.name,
                    median(std::string(t.name) + ", literal") / median(t.name));
    const double decode = median("decode (libjpeg-turbo)");
    const double program = median("palette + TransformBetterDithering");
    const double withOpen = median("open + palette + TransformBetterDithering");
    std::printf("%s ratio (palette + TransformBetterDithering)/decode: %.2f\n", n, program / decode);
    std::printf("%s ratio imagemagick/decode: %.2f\n", n, median("imagemagick") / decode);
    for (const auto &[name, options, out] : PngquantSpeeds)
        std::printf("%s ratio %s/decode: %.2f\n", n, name, median(name) / decode);
    std::printf("%s ratio imagemagick/(open + palette + TransformBetterDithering): %.2f\n", n,
                median("imagemagick") / withOpen);
    for (const auto &[name, options, out] : PngquantSpeeds)
        std::printf("%s ratio %s/(open + palette + TransformBetterDithering): %.2f\n", n, name,
                    median(name) / withOpen);

    // The plug-in's result as pixels: each index replaced by its palette entry.
    const std::vector<uint8_t> indexes = transformed(calculator, Method::FloydSteinberg, picture);
    std::vector<uint32_t> dithered(indexes.size());
    for (size_t i = 0; i < indexes.size(); ++i)
        dithered[i] = entries[indexes[i]];
    std::printf("%s PSNR against the source: plug-in %.2f dB, imagemagick %.2f dB", n,
                psnr(pixels, dithered),
                psnr(pixels, pixelsOf(*openPicture(folder / "magick.gif"))));
    for (const auto &[name, options, out] : PngquantSpeeds)
        std::printf(", %s %.2f dB", name, psnr(pixels, pixelsOf(*openPicture(folder / out))));
    std::printf("\n");
}

// ---- working memory

void loadPlugins() {
    framework::RuntimeInitExternalClasses(std::string(KELVARO_BUNDLE_DIR) + "/plugins");
    kelvaro::InitPluginEntrypoints();
}

// A fresh process that builds one palette after reporting what it holds before.
int memoryChild(const std::string &jpeg) {
    kelvarobench::ProgramSession session;
    loadPlugins();
    const Ref<Picture> picture = openPicture(jpeg);
    kelvaro::PaletteCalculatorZQM calculator = kelvaro::PaletteCalculatorZQM::New();
    kelvarobench::reportBaseline();
    buildPalette(calculator, picture);
    return 0;
}

// What a child process's resident memory grew by while it built the palette; measured before this
// process grows, since a forked child starts out with its parent's resident memory.
kelvarobench::ChildMemory residentGrowth(const Source &source) {
    const kelvarobench::ChildMemory child = kelvarobench::measureChild({"--memory-child", source.jpeg});
    if (!child.succeeded)
        throw std::runtime_error("the child process measuring memory failed");
    return child;
}

void reportMemory(const Source &source, const kelvarobench::ChildMemory &child) {
    std::printf("%s palette resident memory: %.1f MiB (peak less the resident memory before the "
                "step, in a child process)\n",
                source.name.c_str(), child.stepMiB());
#if defined(PALETTE_BENCH_COUNTS_CALLOC)
    kelvaro::PaletteCalculatorZQM calculator = kelvaro::PaletteCalculatorZQM::New();
    const Ref<Picture> picture = openPicture(source.jpeg);
    callocCount.live = callocCount.peak = 0;
    callocCount.counting = true;
    buildPalette(calculator, picture);
    callocCount.counting = false;
    if (callocCount.overflowed)
        throw std::runtime_error("more blocks calloc'ed than counted");
    std::printf("%s palette working memory: %lld bytes calloc'ed at most (%.4f MiB; %s 65 MiB)\n",
                source.name.c_str(), static_cast<long long>(callocCount.peak),
                static_cast<double>(callocCount.peak) / 1048576.0,
                callocCount.peak <= 65 * 1048576 ? "within" : "over");
#else
    std::printf("%s palette working memory: not counted under AddressSanitizer\n", source.name.c_str());
#endif
}

int run(const kelvarobench::Options &options) {
    const kelvarobench::ScratchFolder folder;
    const Source sources[] = {cameraSource(folder, options.width, options.height),
                              gradientSource(folder, options.width, options.height),
                              plasmaSource(folder, options.width, options.height)};
    std::printf("load average before: %s\n", kelvarobench::loadAverage().c_str());
    const kelvarobench::ChildMemory growth[] = {residentGrowth(sources[0]), residentGrowth(sources[1]),
                                                residentGrowth(sources[2])};

    kelvarobench::ProgramSession session;
    loadPlugins();
    for (int i = 0; i < 3; ++i)
        reportMemory(sources[i], growth[i]);
    for (const Source &source : sources)
        compare(folder, source, options.runs);
    std::printf("load average after: %s\n", kelvarobench::loadAverage().c_str());
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    try {
        if (argc == 3 && std::string_view(argv[1]) == "--memory-child")
            return memoryChild(argv[2]);
        return run(kelvarobench::parseOptions(argc, argv, "palette_bench [--tiny] [--runs N]"));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "palette_bench: %s\n", e.what());
        return 1;
    }
}
