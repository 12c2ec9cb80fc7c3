// Ten 4000 × 3000 JPEG photos made into 88 × 88-pixel thumbnails, all ten asked for at once,
// through the desktop thumbnail service, against two references on the same files in the same
// run: a bare libjpeg-turbo decode at 1/8 scale plus a box filter on ten threads (the floor),
// and Debian's vipsthumbnail run ten at a time. Then the same request when a file manager has
// already put the thumbnails in the freedesktop cache. Run inside scripts/test-session.
#include <sys/stat.h>
#include <turbojpeg.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "platform/qt/FreedesktopThumbnailCache.h"
#include "platform/qt/QtThumbnailGenerator.h"

namespace tavi {
namespace {

constexpr int photoCount = 10;
constexpr int edge = 88;  // 44 points at scale 2
constexpr int runs = 21;

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs each contender once to warm up, then `runs` rounds of all of them in turn, each round
// starting with the next one, so that the machine's changing load and whatever one leaves
// behind fall on all alike; the median of each, in milliseconds.
std::vector<double> medianMilliseconds(const std::vector<std::function<void()>>& contenders) {
    std::vector<std::vector<double>> times(contenders.size());
    for (const auto& once : contenders) once();
    for (int round = 0; round < runs; ++round)
        for (std::size_t k = 0; k < contenders.size(); ++k) {
            const std::size_t i = (round + k) % contenders.size();
            const auto start = std::chrono::steady_clock::now();
            contenders[i]();
            times[i].push_back(millisecondsSince(start));
        }
    std::vector<double> medians;
    for (const auto& each : times) medians.push_back(median(each));
    return medians;
}

// Smooth colour gradients under fine noise: compresses like a real photo (a few MB at quality
// 90), which is what makes decoding cost what it does.
QImage photo(int seed) {
    QImage image(4000, 3000, QImage::Format_RGB32);
    std::minstd_rand random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random() % 41) - 20;
            const auto channel = [&](int base) { return std::clamp(base + noise, 0, 255); };
            line[x] = qRgb(channel(x * 255 / 4000), channel(y * 255 / 3000), channel((x + y + seed * 300) % 256));
        }
    }
    return image;
}

std::vector<std::filesystem::path> makePhotos(const QDir& folder) {
    std::vector<std::filesystem::path> files(photoCount);
    std::vector<std::thread> makers;
    for (int i = 0; i < photoCount; ++i)
        makers.emplace_back([&, i] {
            const QString name = folder.filePath(QString("photo%1.jpg").arg(i));
            QImageWriter writer(name, "jpeg");
            writer.setQuality(90);
            writer.write(photo(i));
            files[i] = QFile::encodeName(name).toStdString();
        });
    for (auto& maker : makers) maker.join();
    return files;
}

// All ten through the service at once; returns when the last handler has run.
void throughService(QtThumbnailGenerator& service, const std::vector<std::filesystem::path>& files, int* images) {
    std::mutex mutex;
    std::condition_variable done;
    int outstanding = static_cast<int>(files.size());
    *images = 0;
    for (const auto& file : files)
        service.generateBestRepresentation({file, {edge / 2.0, edge / 2.0}, 2.0, {}}, [&](std::optional<Image> image) {
            std::lock_guard lock(mutex);
            *images += image.has_value();
            if (--outstanding == 0) done.notify_one();
        });
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return outstanding == 0; });
}

// The floor: read, decode at 1/8 with libjpeg-turbo, box-filter to fit the edge.
std::vector<unsigned char> floorThumbnail(const std::filesystem::path& file) {
    QFile device(QFile::decodeName(file.c_str()));
    if (!device.open(QIODevice::ReadOnly)) return {};
    const QByteArray jpeg = device.readAll();
    tjhandle decoder = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    auto* data = reinterpret_cast<const unsigned char*>(jpeg.constData());
    tjDecompressHeader3(decoder, data, jpeg.size(), &width, &height, &subsampling, &colourspace);
    const tjscalingfactor eighth{1, 8};
    const int w = TJSCALED(width, eighth), h = TJSCALED(height, eighth);
    std::vector<unsigned char> pixels(std::size_t(w) * h * 4);
    tjDecompress2(decoder, data, jpeg.size(), pixels.data(), w, w * 4, h, TJPF_RGBX, 0);
    tjDestroy(decoder);

    const double shrink = std::max(double(w) / edge, double(h) / edge);
    const int tw = std::max(1, int(w / shrink)), th = std::max(1, int(h / shrink));
    std::vector<unsigned char> thumbnail(std::size_t(tw) * th * 4);
    for (int ty = 0; ty < th; ++ty)
        for (int tx = 0; tx < tw; ++tx) {
            const int x0 = int(tx * shrink), x1 = std::max(x0 + 1, int((tx + 1) * shrink));
            const int y0 = int(ty * shrink), y1 = std::max(y0 + 1, int((ty + 1) * shrink));
            for (int c = 0; c < 4; ++c) {
                unsigned sum = 0;
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x) sum += pixels[(std::size_t(y) * w + x) * 4 + c];
                thumbnail[(std::size_t(ty) * tw + tx) * 4 + c] =
                    static_cast<unsigned char>(sum / ((x1 - x0) * (y1 - y0)));
            }
        }
    return thumbnail;
}

void throughFloor(const std::vector<std::filesystem::path>& files) {
    std::vector<std::thread> workers;
    for (const auto& file : files) workers.emplace_back([&file] { floorThumbnail(file); });
    for (auto& worker : workers) worker.join();
}

// Puts a 128-pixel thumbnail of each photo where a file manager would.
void fillCache(const QDir& cache, const std::vector<std::filesystem::path>& files) {
    QDir().mkpath(cache.filePath("thumbnails/normal"));
    for (const auto& file : files) {
        struct stat info {};
        stat(file.c_str(), &info);
        const std::string uri = FreedesktopThumbnailCache::fileURI(file);
        QImage thumbnail =
            QImage(QFile::decodeName(file.c_str())).scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        thumbnail.setText("Thumb::URI", QString::fromStdString(uri));
        thumbnail.setText("Thumb::MTime", QString::number(info.st_mtime));
        const QByteArray md5 =
            QCryptographicHash::hash(QByteArray::fromStdString(uri), QCryptographicHash::Md5).toHex();
        thumbnail.save(cache.filePath("thumbnails/normal/" + md5 + ".png"));
    }
}

}  // namespace
}  // namespace tavi

int main(int argc, char** argv) {
    using namespace tavi;
    QCoreApplication app(argc, argv);
    QTemporaryDir photos, cache, vipsOut;
    setenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()).constData(), 1);
    const auto files = makePhotos(QDir(photos.path()));
    qint64 bytes = 0;
    for (const auto& file : files) bytes += std::filesystem::file_size(file);
    std::printf("%d photos of 4000 x 3000, %.1f MB on average, to %d x %d pixels; medians of %d runs\n", photoCount,
                bytes / 1e6 / photoCount, edge, edge, runs);

    QtThumbnailGenerator service;
    int images = 0;
    const QByteArray vips = "cd '" + QFile::encodeName(photos.path()) +
                            "' && ls photo*.jpg | xargs -P10 -n1 vipsthumbnail -s " + QByteArray::number(edge) +
                            " -o '" + QFile::encodeName(vipsOut.path()) + "/%s.jpg'";
    const auto medians = medianMilliseconds({
        [&] { throughService(service, files, &images); },
        [&] { throughFloor(files); },
        [&] {
            if (std::system(vips.constData()) != 0) std::fprintf(stderr, "thumbnails: vipsthumbnail failed\n");
        },
    });
    const double serviceMs = medians[0], floorMs = medians[1], vipsMs = medians[2];
    std::printf("%-52s %7.1f ms  (%d of %d images)\n", "desktop service, ten at once", serviceMs, images, photoCount);
    std::printf("%-52s %7.1f ms\n", "floor: libjpeg-turbo 1/8 + box filter, 10 threads", floorMs);
    std::printf("%-52s %7.1f ms\n", "vipsthumbnail, xargs -P10", vipsMs);

    fillCache(QDir(cache.path()), files);
    int cached = 0;
    const double cacheMs = medianMilliseconds({[&] { throughService(service, files, &cached); }})[0];
    std::printf("%-52s %7.2f ms  (%d of %d images)\n", "desktop service, all in the freedesktop cache", cacheMs, cached,
                photoCount);

    std::printf("ratio service / floor: %.2f (goal at most 1.05)\n", serviceMs / floorMs);
    std::printf("ratio vipsthumbnail / service: %.2f (goal at least 1.3)\n", vipsMs / serviceMs);
    std::printf("cache hits: %.2f ms for ten (goal under 10 ms)\n", cacheMs);
    return images == photoCount && cached == photoCount ? 0 : 1;
}
