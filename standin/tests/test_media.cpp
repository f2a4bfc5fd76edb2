// Scenarios of the global media commands against the stand-in: uploads stored and served back.

#include <gtest/gtest.h>

#include "driver.hpp"
#include "files.hpp"

namespace standin::scenario {
namespace {

// Uploads images, videos, PDFs and parts with zem commands, then fetches the stored files straight
// from the server to compare them with what was sent. The bytes are kept in a local string,
// written to the workspace and held for the later comparison. New items get ids that follow the
// starting data, and later commands and paths use these as literals. The files come from small
// generators, so no sample files are needed.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(MediaScenario, ImageUploadedFromAFileComesBackByteExact) {
    StandIn server;
    Workspace ws;
    ws.login(server);
    const std::string photo = makePng(40, 30, 200, 120, 10);
    ws.write("photo.png", photo);

    Result created = ws.zem({"gimage", "create", "-f", "photo.png", "-l", "de"});
    ASSERT_EQ(created.status, 0) << created.err;
    Json image = created.json();
    EXPECT_EQ(image.get("id").asInt(), 3);
    EXPECT_EQ(image.get("name").asString(), "photo.png");
    EXPECT_EQ(image.get("localeCode").asString(), "de");
    // The status argument of fetch is optional: it is passed once here to check for 200 and left
    // out in the later calls.
    int status = 0;
    EXPECT_EQ(fetch(server, "/api/global-image/3/original", &status), photo);
    EXPECT_EQ(status, 200);

    const std::string jpeg = makeJpeg();
    ws.write("shot.jpg", jpeg);
    Result replaced = ws.zem({"gimage", "replace", "3", "-f", "shot.jpg"});
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    // Replacing swaps the bytes but keeps id and name, so the image is still called photo.png
    // while it now holds the JPEG.
    EXPECT_EQ(replaced.json().get("name").asString(), "photo.png");
    EXPECT_EQ(fetch(server, "/api/global-image/3/original"), jpeg);
    // Still three images: the replacement did not add a fourth.
    EXPECT_EQ(ids(ws.zem({"gimage", "ls"}).json()), (std::vector<std::int64_t>{1, 2, 3}));

    // The upload is refused for a file that holds plain text. The tool's prefix and the server's
    // reason are checked one by one.
    ws.write("notes.txt", "not an image\n");
    Result refused = ws.zem({"gimage", "create", "-f", "notes.txt"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(contains(refused.err, "Error creating media: ")) << refused.err;
    EXPECT_TRUE(contains(refused.err, "is no file for a Global image")) << refused.err;

    EXPECT_EQ(ws.zem({"gimage", "add", "classifier-entry", "--gimage-id=3", "--classifier-entry-ids=1,3"}).status, 0);
    EXPECT_EQ(ids(ws.zem({"gimage", "get", "classifier-entry", "--gimage-id=3"}).json()),
              (std::vector<std::int64_t>{1, 3}));
}

TEST(MediaScenario, VideosPdfsAndParts) {
    StandIn server;
    Workspace ws;
    ws.login(server);

    const std::string clip = makeMp4();
    ws.write("clip.mp4", clip);
    ASSERT_EQ(ws.zem({"gvideo", "create", "-f", "clip.mp4"}).status, 0);
    // The new video's id is not read from the output; fetching it under id 2 checks both the
    // number and the content.
    EXPECT_EQ(fetch(server, "/api/global-video/2/original"), clip);

    Result renamed = ws.zem({"gpdf", "update", "2", "-n", "Pump manual (2027)", "-l", "de"});
    ASSERT_EQ(renamed.status, 0) << renamed.err;
    EXPECT_EQ(renamed.json().get("name").asString(), "Pump manual (2027)");
    // Index 1 is the second PDF in the list, the one just updated.
    EXPECT_EQ(ws.zem({"gpdf", "ls", "-l", "de"}).json().items()[1].get("localeCode").asString(), "de");

    const std::string picture = makePng(8, 8, 0, 0, 0);
    ws.write("bolt.png", picture);
    Result part = ws.zem({"gpart", "create", "-k", "Bolt M8", "-c", "1", "--custom-id=B-8", "-f", "bolt.png"});
    ASSERT_EQ(part.status, 0) << part.err;
    EXPECT_EQ(part.json().get("id").asInt(), 3);
    // The part and its picture are sent in one command; hasImage and the fetch below confirm that
    // the picture arrived.
    EXPECT_TRUE(part.json().get("hasImage").asBool());
    EXPECT_EQ(fetch(server, "/api/global-part/3/image"), picture);

    // Custom ids must be unique: B-8 is taken, and the message names part 3 as its holder.
    Result sameId = ws.zem({"gpart", "create", "-k", "Bolt M10", "--custom-id=B-8"});
    EXPECT_EQ(sameId.status, 1);
    EXPECT_TRUE(contains(sameId.err, "is used by part 3")) << sameId.err;
    Result noCategory = ws.zem({"gpart", "update", "3", "-c", "0"});
    ASSERT_EQ(noCategory.status, 0) << noCategory.err;
    // Category 0 means no category: it is stored as null and not as the number 0.
    EXPECT_TRUE(noCategory.json().get("categoryId").isNull());
    EXPECT_EQ(ws.zem({"gpart", "delete", "3"}).status, 0);
    EXPECT_EQ(ids(ws.zem({"gpart", "ls"}).json()), (std::vector<std::int64_t>{1, 2}));
}

}  // namespace
}  // namespace standin::scenario
