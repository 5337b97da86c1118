// What SaveAsGIFZQM does when the GIF cannot be written as built or the target cannot take it:
// it answers False, leaves no file of its own behind, and leaves an earlier file untouched.
#include "gifobjects.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include <sys/resource.h>

namespace gifplugintest {
namespace {

// A GIF with one good frame and a screen, spoiled in one way before it is saved.
struct GoodGif {
    // Each GoodGif starts with its own builder, so a spoil that adds blocks puts them ahead of the
    // frame's blocks, which save adds afterwards.
    GifBuilder builder;
    // A 4 by 3 frame takes 12 index bytes; indexesFor gives exactly 12, and makePalette gives 256
    // colours.
    Frame frame{blockOf(indexesFor(4, 3, 0)), 4, 3, makePalette(1)};
    bool withScreen = true;
};

// One way of spoiling: name labels the instantiated test, and spoil changes the GoodGif before
// save adds anything of its own.
struct SpoiledCase {
    const char *name;
    void (*spoil)(GoodGif &);
};

// Lets googletest print a case by its name in failure messages instead of as raw bytes.
void PrintTo(const SpoiledCase &c, std::ostream *out) { *out << c.name; }

// The length is passed apart from the bytes, so an empty view sets a string of length 0 and a view
// of 256 bytes one of length 256.
Ref<Object> dataString(std::string_view bytes) {
    Ref<PluginObject> data = newObject("GifDataZQM");
    members().dataString(data->asRuntimeObject(), bytes.data(), static_cast<int32_t>(bytes.size()));
    return data;
}

class SpoiledGif : public ::testing::TestWithParam<SpoiledCase> {
protected:
    // Builds a fresh GIF on each call, spoils it, then adds the frame and, unless spoiled away,
    // the screen, in that order; both saves in the test therefore see the same GIF.
    static bool save(const std::string &path) {
        GoodGif gif;
        GetParam().spoil(gif);
        gif.builder.addFrame(gif.frame);
        if (gif.withScreen)
            gif.builder.setScreen(4, 3, makePalette(1));
        return gif.builder.saveAs(path);
    }
};

// The first save runs into an empty folder and must leave it empty; the second runs onto a file
// already there and must leave exactly that one entry with its bytes, so a failed save may neither
// delete nor replace it.
TEST_P(SpoiledGif, answersFalseWritesNothingAndKeepsAnEarlierFile) {
    kelvarotest::TempFolder folder;
    const std::string path = folder / "x.mpo.gif";
    EXPECT_FALSE(save(path));
    EXPECT_TRUE(kelvarotest::entriesOf(folder.path()).empty());

    // The earlier content is plain text, so a GIF written over it would show up in the comparison
    // below.
    kelvarotest::writeFile(path, "earlier");
    EXPECT_FALSE(save(path));
    EXPECT_EQ(kelvarotest::entriesOf(folder.path()), std::vector<std::string>{"x.mpo.gif"});
    EXPECT_EQ(kelvarotest::readFile(path), "earlier");
}

INSTANTIATE_TEST_SUITE_P(
    Gifs, SpoiledGif,
    ::testing::Values(
        SpoiledCase{"frameDataNil", [](GoodGif &g) { g.frame.data = nullptr; }},
        SpoiledCase{"frameDataOneByteShort",
                    [](GoodGif &g) { g.frame.data = blockOf(std::vector<uint8_t>(4 * 3 - 1)); }},
        SpoiledCase{"frameDataNoMemoryBlock", [](GoodGif &g) { g.frame.data = makePalette(2); }},
        SpoiledCase{"frameWidthZero", [](GoodGif &g) { g.frame.width = 0; }},
        SpoiledCase{"frameWiderThanSixteenBits",
                    [](GoodGif &g) {
                        // 65536 is one more than a GIF's two-byte width can hold; height 1 and
                        // 65536 data bytes keep width times height equal to the data size, so only
                        // the width is out of range.
                        g.frame.width = 65536;
                        g.frame.height = 1;
                        g.frame.data = blockOf(std::vector<uint8_t>(65536));
                    }},
        SpoiledCase{"framePaletteNil", [](GoodGif &g) { g.frame.palette = nullptr; }},
        SpoiledCase{"framePaletteDepthNine", [](GoodGif &g) { g.frame.paletteDepth = 9; }},
        SpoiledCase{"noScreen", [](GoodGif &g) { g.withScreen = false; }},
        SpoiledCase{"subBlockLongerThan255Bytes",
                    [](GoodGif &g) {
                        // A GIF sub-block's length fits in one byte, so 256 bytes is one past the
                        // most a sub-block can carry; the marker 254 is itself in range.
                        g.builder.addExtension(254, {dataString(std::string(256, 'c'))});
                    }},
        SpoiledCase{"subBlockEmpty",
                    [](GoodGif &g) { g.builder.addExtension(254, {dataString("")}); }},
        SpoiledCase{"subBlockWithoutData",
                    [](GoodGif &g) { g.builder.addExtension(254, {newObject("GifDataZQM")}); }},
        SpoiledCase{"extensionMarkerPastAByte",
                    [](GoodGif &g) { g.builder.addExtension(256, {dataString("c")}); }},
        SpoiledCase{"blockIntroNeitherExtensionNorImage",
                    [](GoodGif &g) {
                        // A block whose intro is 59, neither the 33 the builder uses for
                        // extensions nor the 44 it uses for pictures, added straight to the GIF
                        // ahead of the frame.
                        Ref<PluginObject> block = newObject("GifBlockZQM");
                        members().blockIntro(block->asRuntimeObject(), 59);
                        members().gifAdd(g.builder.gif->asRuntimeObject(), block->asRuntimeObject());
                    }}),
    [](const auto &info) { return std::string(info.param.name); });

// Targets that cannot take the file: each save answers False and leaves the folder as it was.
using Kept = std::vector<Ref<Object>>;

// A way of naming the save target from the test's folder; name labels the instantiated test.
struct TargetCase {
    const char *name;
    // The FolderItem argument; what must stay alive for the call goes into kept.
    RuntimeObject (*target)(const kelvarotest::TempFolder &folder, Kept &kept);
};

void PrintTo(const TargetCase &c, std::ostream *out) { *out << c.name; }

// Stores the reference in kept and hands out the raw handle, which stays usable for as long as
// kept holds the object.
RuntimeObject keep(Kept &kept, Ref<Object> object) {
    kept.push_back(object);
    return raw(object);
}

// The FolderItem goes into kept so that it lives through the save call.
RuntimeObject fileAt(Kept &kept, const std::string &path) {
    return keep(kept, framework::GetFolderItem(path, framework::PathModeNative));
}

class GifUnwritableTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(GifUnwritableTarget, answersFalseAndLeavesNothingBehind) {
    kelvarotest::TempFolder folder;
    // A folder already sits at the target name; pathOfAFolder aims the save at it, and the last
    // check makes sure nothing was written inside it.
    std::filesystem::create_directory(folder / "x.mpo.gif");
    // Taken after the folder is made, so it lists x.mpo.gif; every case must leave the listing
    // exactly as it is.
    const std::vector<std::string> before = kelvarotest::entriesOf(folder.path());

    GifBuilder builder;
    builder.addFrame({blockOf(indexesFor(4, 3, 0)), 4, 3, makePalette(1)});
    builder.setScreen(4, 3, makePalette(1));
    Kept kept;
    // kept is declared before the target is made, so every object the target names lives to the
    // end of the test, past the save.
    const RuntimeObject target = GetParam().target(folder, kept);
    // The member is called directly because the target may be nil or not a FolderItem, which
    // saveAs cannot pass; 0 is its False.
    EXPECT_EQ(members().save(target, builder.gif->asRuntimeObject()), 0);
    EXPECT_EQ(kelvarotest::entriesOf(folder.path()), before);
    EXPECT_TRUE(kelvarotest::entriesOf(folder / "x.mpo.gif").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Targets, GifUnwritableTarget,
    ::testing::Values(
        TargetCase{"pathOfAFolder",
                   [](const kelvarotest::TempFolder &folder, Kept &kept) {
                       return fileAt(kept, folder / "x.mpo.gif");
                   }},
        TargetCase{"folderThatDoesNotExist",
                   [](const kelvarotest::TempFolder &folder, Kept &kept) {
                       // The parent folder named here is never created, so no file can be opened
                       // at this path.
                       return fileAt(kept, folder / "missing/x.mpo.gif");
                   }},
        TargetCase{"folderWhereNoFileCanBeMade",
                   [](const kelvarotest::TempFolder &, Kept &kept) {
                       // /proc is a kernel filesystem in which ordinary files cannot be created.
                       return fileAt(kept, "/proc/x.mpo.gif");
                   }},
        TargetCase{"noFolderItem",
                   [](const kelvarotest::TempFolder &, Kept &kept) {
                       // Passes an 8-byte MemoryBlock as the target, an object of the wrong class.
                       return keep(kept, MemoryBlock::New(8));
                   }},
        TargetCase{"nil",
                   [](const kelvarotest::TempFolder &, Kept &) { return RuntimeObject(nullptr); }}),
    [](const auto &info) { return std::string(info.param.name); });

// Lowers the process's file size limit while it lives: a write past it fails with EFBIG.
class FileSizeLimit {
public:
    // Saves the current limits so the destructor can put them back, ignores SIGXFSZ, then lowers
    // only the soft limit, leaving the hard limit as it was.
    explicit FileSizeLimit(rlim_t bytes) {
        if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0)
            throw std::runtime_error("getrlimit failed");
        // Without this the first write past the limit would end the process.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        // SIG_ERR means the handler could not be set; both failures are checked only after both
        // calls.
        if (previousHandler_ == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &lowered) != 0)
            throw std::runtime_error("cannot lower the file size limit");
    }
    // Copies are deleted so that the saved limits are restored by one destructor only.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    // Restores the limit before the handler, so by the time SIGXFSZ has its earlier action again
    // no write can pass the lowered limit.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    // Filled by getrlimit and copied as the template for the lowered limit, which thereby keeps
    // its hard limit.
    rlimit saved_{};
    // SIG_DFL only until the constructor stores what std::signal returned.
    void (*previousHandler_)(int) = SIG_DFL;
};

// giflib answers success for extension bytes and for the closing trailer even when writing them
// failed, so a failure is only seen by whoever does the writing.
TEST(GifWriteFailure, anyFailedWriteEvenOfTheLastByteAnswersFalseAndLeavesNothing) {
    kelvarotest::TempFolder folder;
    const std::string path = folder / "x.mpo.gif";
    GifBuilder builder;
    builder.addLoopExtension({0xFF, 0xFF, 0x00});
    builder.addFrame({blockOf(indexesFor(4, 3, 0)), 4, 3, makePalette(1)});
    builder.setScreen(4, 3, makePalette(1));
    // An unlimited save gives the full size of this GIF; the file is then removed so the folder
    // starts empty for each limited save.
    ASSERT_TRUE(builder.saveAs(path));
    const rlim_t size = kelvarotest::readFile(path).size();
    std::filesystem::remove(path);

    // Limits run from no bytes at all to one short of the full size; at size - 1 every byte but
    // the last is written, so only the final write fails.
    for (const rlim_t limit : {rlim_t{0}, rlim_t{20}, size / 2, size - 1}) {
        SCOPED_TRACE("writes fail from byte " + std::to_string(limit) + " of " +
                     std::to_string(size));
        bool saved = true;
        {
            // The limit lives only for this block, so the checks below and the next round run with
            // it restored.
            FileSizeLimit limited(limit);
            saved = builder.saveAs(path);
        }
        EXPECT_FALSE(saved);
        // Not even a partly written file may remain, under any name.
        EXPECT_TRUE(kelvarotest::entriesOf(folder.path()).empty());
    }
}

}  // namespace
}  // namespace gifplugintest
