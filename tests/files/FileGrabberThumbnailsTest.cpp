/*
 * Checks how a batch of thumbnails is requested, collected and handed over, against a simulated
 * platform. A test fills the Downloads folder, starts a load, answers the recorded requests by
 * index, then runs the simulated queue before it looks at the result. Request 0 belongs to the
 * newest file, so images arrive newest first, the reverse of the order in which recentFiles
 * returns its paths. The completion must run once per load, whatever the answers are.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "files/FileGrabber.h"
#include "platform/sim/SimImage.h"
#include "platform/sim/SimPlatform.h"

namespace tavi {
namespace {

const std::filesystem::path downloads = "/home/me/Downloads";

class ThumbnailLoaderTest : public ::testing::Test {
protected:
    // Files named by their age: the later in `names`, the newer.
    void putFiles(const std::vector<std::string>& names) {
        // The position in names decides the order, as added and modified dates are equal: a.png at
        // 1000, b.png at 1060 and c.png at 1120 make c.png the newest.
        std::vector<DirectoryEntry> entries;
        double date = 1000;
        for (const auto& name : names) {
            entries.push_back({name, date, date, true, false});
            date += 60;
        }
        sim.files.folders[downloads] = entries;
    }

    // Starts a load and records what its completion receives.
    void load(std::int64_t count, double px = 44) {
        // The completion writes into the fixture, so a test has to run the queue while the fixture
        // still exists.
        FileGrabber::loadThumbnails(count, px, [this](std::vector<Image> images) {
            ++completions;
            received = std::move(images);
        });
    }

    std::vector<std::string> receivedTags() const {
        std::vector<std::string> tags;
        // An empty image gets a visible marker, so that an unfilled slot keeps its place in the
        // comparison.
        for (const auto& image : received) tags.push_back(image.isEmpty() ? "(empty)" : SimImage::tagOf(image));
        return tags;
    }

    static std::optional<Image> thumbnailOf(const ThumbnailRequest& request) {
        // The tag carries the file name, which exposes an image that lands in another file's slot.
        return SimImage::make("thumb:" + request.file.filename().string());
    }

    // FileGrabber's static functions are not handed this object, yet they work on its state.
    // GoogleTest builds a new fixture for each test, so nothing recorded here carries over.
    SimPlatform sim;
    int completions = 0;
    std::vector<Image> received;
};

TEST_F(ThumbnailLoaderTest, AsksForEveryFileAtOnceNewestFirstAndKeepsThatOrderWhateverTheAnswerOrder) {
    putFiles({"a.png", "b.png", "c.png"});
    load(3);

    ASSERT_EQ(sim.thumbnails.requests.size(), 3u);
    EXPECT_EQ(sim.thumbnails.requests[0].file, downloads / "c.png");
    EXPECT_EQ(sim.thumbnails.requests[1].file, downloads / "b.png");
    EXPECT_EQ(sim.thumbnails.requests[2].file, downloads / "a.png");
    for (const auto& request : sim.thumbnails.requests) {
        EXPECT_EQ(request.size.width, 44);
        EXPECT_EQ(request.size.height, 44);
        EXPECT_EQ(request.scale, 2.0);
    }

    // Answers arrive oldest file first, with i going 2, 1, 0; testing before decrementing ends the
    // unsigned countdown without wrapping. The completion has to wait for i == 0, and the order
    // must still be that of the requests.
    for (std::size_t i = 3; i-- > 0;) {
        sim.thumbnails.answer(i, thumbnailOf(sim.thumbnails.requests[i]));
        sim.queue.runUntilIdle();
        EXPECT_EQ(completions, i == 0 ? 1 : 0) << "after answering request " << i;
    }
    EXPECT_EQ(receivedTags(), (std::vector<std::string>{"thumb:c.png", "thumb:b.png", "thumb:a.png"}));
}

TEST_F(ThumbnailLoaderTest, StoppedWorkStillCompletesOnceButLooksUpNoIcons) {
    putFiles({"a.png", "b.png", "c.png"});
    std::stop_source work;
    // This overload takes paths oldest first, as recentFiles gives them, and still delivers newest
    // first.
    FileGrabber::loadThumbnails(
        FileGrabber::recentFiles(3).paths(), 44,
        [this](std::vector<Image> images) {
            ++completions;
            received = std::move(images);
        },
        work.get_token());
    ASSERT_EQ(sim.thumbnails.requests.size(), 3u);
    for (const auto& request : sim.thumbnails.requests) EXPECT_FALSE(request.stop.stop_requested());

    sim.thumbnails.answer(0, thumbnailOf(sim.thumbnails.requests[0]));  // made before the stop
    work.request_stop();
    // One request_stop on the source reaches the three requests, because their tokens share its
    // stop state.
    for (const auto& request : sim.thumbnails.requests) EXPECT_TRUE(request.stop.stop_requested());
    sim.thumbnails.answer(1, std::nullopt);  // what the service answers once stopped
    sim.thumbnails.answer(2, std::nullopt);
    sim.queue.runUntilIdle();
    EXPECT_EQ(completions, 1);
    // The image delivered before the stop is kept; the later two slots stay empty instead of
    // getting an icon, which would be wasted work.
    EXPECT_EQ(receivedTags(), (std::vector<std::string>{"thumb:c.png", "(empty)", "(empty)"}));
    EXPECT_EQ(sim.work.iconRequests, 0);
}

TEST_F(ThumbnailLoaderTest, FilesWithoutARepresentationGetTheirIconInTheirOwnPlace) {
    putFiles({"a.pdf", "b.png", "c.zip", "d.png"});
    // Requests run newest first, so index 0 is d.png and index 3 is a.pdf.
    load(4);
    sim.thumbnails.answer(0, thumbnailOf(sim.thumbnails.requests[0]));  // d.png
    sim.thumbnails.answer(1, std::nullopt);                             // c.zip: nothing
    sim.thumbnails.answer(2, thumbnailOf(sim.thumbnails.requests[2]));  // b.png
    // This optional holds a value, but the image in it is empty; it must lead to an icon just as
    // nullopt does.
    sim.thumbnails.answer(3, Image());                                  // a.pdf: an image of nothing
    sim.queue.runUntilIdle();

    EXPECT_EQ(completions, 1);
    EXPECT_EQ(receivedTags(), (std::vector<std::string>{"thumb:d.png", "icon:/home/me/Downloads/c.zip", "thumb:b.png",
                                                        "icon:/home/me/Downloads/a.pdf"}));
    EXPECT_EQ(sim.work.iconRequests, 2);
}

TEST_F(ThumbnailLoaderTest, HandlersAnsweringConcurrentlyEachFillTheirOwnSlot) {
    std::vector<std::string> names, expected;
    for (int i = 0; i < 10; ++i) names.push_back("photo" + std::to_string(i) + ".jpg");
    // photo9.jpg was put last and is the newest, so the expected tags count down from 9.
    for (int i = 9; i >= 0; --i) expected.push_back("thumb:photo" + std::to_string(i) + ".jpg");
    putFiles(names);
    load(10);

    sim.thumbnails.answerAllAtOnce(thumbnailOf);
    sim.queue.runUntilIdle();

    EXPECT_EQ(completions, 1);
    EXPECT_EQ(receivedTags(), expected);
}

TEST_F(ThumbnailLoaderTest, WithNothingToPreviewCompletesEmptyBeforeReturning) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::int64_t count;
        bool folderReadable;
    };
    const Case cases[] = {
        {"count 0", {"a.png", "b.png"}, 0, true},
        {"empty folder", {}, 10, true},
        {"unreadable folder", {}, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim.files.folders.clear();
        // A folder without an entry in the simulation cannot be read, while one with an empty list
        // can be read but has no files.
        if (c.folderReadable) putFiles(c.files);
        completions = 0;
        // A leftover image makes the emptiness check meaningful: received is empty afterwards only
        // if the completion replaced it.
        received = {SimImage::make("stale")};

        load(c.count);

        // The queue is deliberately not run first: the completion must already have happened
        // inside load, with no block left pending.
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(received.empty());
        EXPECT_TRUE(sim.thumbnails.requests.empty());
        EXPECT_EQ(sim.queue.pendingBlocks(), 0u);
    }
}

TEST_F(ThumbnailLoaderTest, ACountBeyondTheFilesGivesOneImagePerFile) {
    putFiles({"a.png", "b.png", "c.png", "d.png"});
    load(10);
    // Ten were asked for but four files exist, so there are four requests and no padding slots.
    ASSERT_EQ(sim.thumbnails.requests.size(), 4u);
    sim.thumbnails.answerAllAtOnce(thumbnailOf);
    sim.queue.runUntilIdle();

    EXPECT_EQ(completions, 1);
    EXPECT_EQ(receivedTags(), (std::vector<std::string>{"thumb:d.png", "thumb:c.png", "thumb:b.png", "thumb:a.png"}));
}

TEST_F(ThumbnailLoaderTest, AsksAtTheMainScreensScaleOr2WithoutOne) {
    // Fractional scales pass through unrounded, as 1.5 shows; 2.0 stands in when there is no
    // screen.
    const std::pair<std::optional<double>, double> cases[] = {{std::nullopt, 2.0}, {1.0, 1.0}, {1.5, 1.5}, {3.0, 3.0}};
    putFiles({"a.png"});
    for (const auto& [screenScale, requested] : cases) {
        sim.display.scale = screenScale;
        // Requests pile up across rounds, so they are cleared to make index 0 the current one.
        sim.thumbnails.requests.clear();
        load(1, 30);
        ASSERT_EQ(sim.thumbnails.requests.size(), 1u);
        EXPECT_EQ(sim.thumbnails.requests[0].scale, requested);
        EXPECT_EQ(sim.thumbnails.requests[0].size.width, 30);
    }
}

TEST_F(ThumbnailLoaderTest, WaitsForTheLastAnswerAndOverlappingCallsCompleteIndependently) {
    putFiles({"a.png", "b.png"});
    std::vector<std::vector<std::string>> results;
    // Both loads share this recorder, so results lists them in order of completion, not of
    // starting.
    auto record = [&](std::vector<Image> images) {
        std::vector<std::string> tags;
        for (const auto& image : images) tags.push_back(SimImage::tagOf(image));
        results.push_back(tags);
    };
    FileGrabber::loadThumbnails(2, 44, record);  // requests 0 and 1
    FileGrabber::loadThumbnails(1, 44, record);  // request 2

    // b.png is the newer file, so it is request 0 of the first load and request 2, the second
    // load's sole request. The second load can finish while the first still waits for request 1.
    sim.thumbnails.answer(0, SimImage::make("first-b"));
    sim.thumbnails.answer(2, SimImage::make("second-b"));
    sim.queue.runUntilIdle();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], (std::vector<std::string>{"second-b"}));

    sim.thumbnails.answer(1, SimImage::make("first-a"));
    sim.queue.runUntilIdle();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1], (std::vector<std::string>{"first-b", "first-a"}));
}

}  // namespace
}  // namespace tavi
