// Files known by their content: digests that change with any byte, and pictures found in the MPO
// file they were cut out of whatever metadata they carry, never by their dates.
#include "framework/filecontent.h"
#include "framework/folderitem.h"
#include "mpowriter.h"
#include "tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using framework::StoredPicture;

// Wraps a path in a FolderItem for the framework calls below, which take items rather than
// strings.
framework::Ref<framework::FolderItem> item(const std::string &path) {
    return framework::make<framework::FolderItem>(path);
}

std::string jpegOf(uint32_t seed, int width = 64, int height = 48) {
    return kelvarotest::encodeJpeg(kelvarotest::gradientImage(width, height, seed), 90);
}

// The picture with `segments` comments of 60000 bytes after its JFIF segment: metadata such as
// exiftool writes or drops, which the decoder skips unread.
std::string withComments(const std::string &jpeg, int segments) {
    // Bytes 0-1 are the start-of-image marker and 2-3 the JFIF segment's marker; bytes 4-5 hold
    // its big-endian length, which counts itself but not the marker. A length of 16 therefore
    // gives 4 + 16 = 20, the offset just past the segment. This relies on the JFIF segment coming
    // directly after the start marker.
    const size_t afterJfif = 4 + (size_t(uint8_t(jpeg[4])) << 8 | uint8_t(jpeg[5]));
    std::string comments;
    for (int i = 0; i < segments; ++i)
        comments += std::string("\xFF\xFE") + char(60002 >> 8) + char(60002 & 0xFF) +
                    std::string(60000, 'c');
    // The comments go between the JFIF segment and the rest, so the coded picture data is
    // unchanged and only the metadata grows.
    return jpeg.substr(0, afterJfif) + comments + jpeg.substr(afterJfif);
}

TEST(ContentDigest, changesWithAnyByteAndNotWithTheDate) {
    kelvarotest::TempFolder folder;
    const std::string path = folder / "a.jpg";
    kelvarotest::writeFile(path, "some content");
    const auto before = framework::contentDigest(*item(path));
    ASSERT_TRUE(before);
    // Moves the modification time two hours ahead while the bytes stay the same, so an unchanged
    // digest shows that the date plays no part.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) +
                                               std::chrono::hours(2));
    EXPECT_EQ(framework::contentDigest(*item(path)), before);
    // Same length, one letter's case changed, so the digest must follow the content and not the
    // size.
    kelvarotest::writeFile(path, "some contenT");
    EXPECT_NE(framework::contentDigest(*item(path)), before);
    // A missing file and a folder both give no digest at all.
    EXPECT_FALSE(framework::contentDigest(*item(folder / "missing.jpg")));
    EXPECT_FALSE(framework::contentDigest(*item(folder.path())));
}

struct StoredCase {
    const char *name;
    std::function<std::string()> picture;  // the picture file's bytes
    // Index of the picture inside the container, 0 for the first; 2 is past the last of the two.
    size_t position;
    StoredPicture expected;
};

// Lets the test output show a case by its name instead of its bytes.
void PrintTo(const StoredCase &c, std::ostream *os) { *os << c.name; }

class StoredPictureTest : public ::testing::TestWithParam<StoredCase> {};

// The container's first picture carries far more metadata than the picture file, so that the
// first piece read of the container ends inside it.
const std::string &container() {
    // Built once per process and shared by every case; each picture carries two comment segments,
    // about 120000 bytes, ahead of its coded data.
    static const std::string mpo =
        kelvarotest::makeMpo(withComments(jpegOf(0), 2), withComments(jpegOf(2), 2));
    return mpo;
}

// Each case writes the container and the picture file fresh into its own folder, so no case sees
// another's files.
TEST_P(StoredPictureTest, comparesTheBytesTheDecoderReads) {
    const StoredCase &c = GetParam();
    kelvarotest::TempFolder folder;
    kelvarotest::writeFile(folder / "pair.mpo", container());
    kelvarotest::writeFile(folder / "picture.jpg", c.picture());
    EXPECT_EQ(framework::storedPicture(*item(folder / "picture.jpg"), *item(folder / "pair.mpo"),
                                       c.position),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredPictureTest,
    ::testing::Values(
        StoredCase{"firstAsItIs", [] { return jpegOf(0); }, 0, StoredPicture::Same},
        StoredCase{"firstWithOtherMetadata", [] { return withComments(jpegOf(0), 5); }, 0,
                   StoredPicture::Same},
        StoredCase{"secondAsItIs", [] { return jpegOf(2); }, 1, StoredPicture::Same},
        StoredCase{"wholeMpoAsTheFirst", [] { return container(); }, 0, StoredPicture::Same},
        StoredCase{"firstAtTheSecondsPlace", [] { return jpegOf(0); }, 1,
                   StoredPicture::Different},
        StoredCase{"anotherPhoto", [] { return jpegOf(1); }, 0, StoredPicture::Different},
        StoredCase{"cutShort", [] { return jpegOf(0).substr(0, jpegOf(0).size() - 40); }, 0,
                   StoredPicture::Different},
        StoredCase{"oneBitChanged",
                   [] {
                       // Flips the lowest bit of a byte ten from the end, inside the coded data
                       // just before the end-of-image marker, so the file still looks like a whole
                       // picture.
                       std::string changed = jpegOf(2);
                       changed[changed.size() - 10] ^= 0x01;
                       return changed;
                   },
                   1, StoredPicture::Different},
        StoredCase{"notAPicture", [] { return std::string("plain words"); }, 0,
                   StoredPicture::Unknown},
        StoredCase{"pastTheLastPicture", [] { return jpegOf(0); }, 2, StoredPicture::Unknown}),
    [](const auto &info) { return std::string(info.param.name); });

// When either of the two files is missing the answer is Unknown, not Different.
TEST(StoredPicture, isUnknownWithoutBothFiles) {
    kelvarotest::TempFolder folder;
    kelvarotest::writeFile(folder / "picture.jpg", jpegOf(0));
    kelvarotest::writeFile(folder / "pair.mpo", kelvarotest::makeMpo(jpegOf(0), jpegOf(2)));
    EXPECT_EQ(framework::storedPicture(*item(folder / "picture.jpg"), *item(folder / "none.mpo"), 0),
              StoredPicture::Unknown);
    EXPECT_EQ(framework::storedPicture(*item(folder / "none.jpg"), *item(folder / "pair.mpo"), 0),
              StoredPicture::Unknown);
}

// Several at once: each answer in its query's place, Unknown for a query without a file; and the
// digests of several files, each the file's own.
TEST(StoredPicture, andDigestsOfSeveralFilesAreEachFilesOwnInOrder) {
    kelvarotest::TempFolder folder;
    kelvarotest::writeFile(folder / "left.jpg", jpegOf(0));
    kelvarotest::writeFile(folder / "right.jpg", jpegOf(2));
    kelvarotest::writeFile(folder / "pair.mpo", kelvarotest::makeMpo(jpegOf(0), jpegOf(2)));
    const auto pair = item(folder / "pair.mpo");
    // A nullptr on either side stands for a query without a file and must answer Unknown in that
    // query's own place, so the answers stay aligned with the queries.
    const std::vector<framework::StoredPictureQuery> queries = {
        {item(folder / "left.jpg"), pair, 0},  {item(folder / "left.jpg"), pair, 1},
        {item(folder / "right.jpg"), pair, 1}, {item(folder / "right.jpg"), nullptr, 1},
        {nullptr, pair, 0},
    };
    const std::vector<StoredPicture> expected = {StoredPicture::Same, StoredPicture::Different,
                                                 StoredPicture::Same, StoredPicture::Unknown,
                                                 StoredPicture::Unknown};
    // Several queries are answered in one call and must equal, in order, what each would answer
    // alone.
    EXPECT_EQ(framework::storedPictures(queries, framework::Meanwhile::AnswerEvents), expected);

    const std::vector<framework::Ref<framework::FolderItem>> files = {
        item(folder / "right.jpg"), item(folder / "missing.jpg"), item(folder / "left.jpg")};
    // The missing file in the middle must take its own place in the result, as an empty digest, so
    // that the digests of the files after it do not shift.
    const std::vector<std::optional<framework::ContentDigest>> digests =
        framework::contentDigests(files, framework::Meanwhile::AnswerEvents);
    ASSERT_EQ(digests.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(digests[i], framework::contentDigest(*files[i])) << files[i]->NativePath();
}

// The limit caps the count: a two-picture container counts as 1 when the limit is 1, a plain JPEG
// counts as one picture, and text counts as none.
TEST(StoredPictureCount, countsThePicturesUpToTheLimit) {
    kelvarotest::TempFolder folder;
    kelvarotest::writeFile(folder / "pair.mpo", kelvarotest::makeMpo(jpegOf(0), jpegOf(2)));
    kelvarotest::writeFile(folder / "plain.mpo", jpegOf(0));
    kelvarotest::writeFile(folder / "text.mpo", "plain words");
    EXPECT_EQ(framework::storedPictureCount(*item(folder / "pair.mpo"), 8), 2u);
    EXPECT_EQ(framework::storedPictureCount(*item(folder / "pair.mpo"), 1), 1u);
    EXPECT_EQ(framework::storedPictureCount(*item(folder / "plain.mpo"), 8), 1u);
    EXPECT_EQ(framework::storedPictureCount(*item(folder / "text.mpo"), 8), 0u);
    // A missing file gives no count at all, which differs from the 0 of a readable file holding no
    // picture.
    EXPECT_FALSE(framework::storedPictureCount(*item(folder / "none.mpo"), 8));
}

}  // namespace
