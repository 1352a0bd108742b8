// Sealing and unsealing under a password, against a floor: libsodium's own secretstream over
// the same bytes, in chunks of the same size, reading and writing files the plain C way and
// syncing what it writes as ours does. Pairs alternate (ours, floor); each pair's ratio is
// ours (seal + unseal) over the floor's; the last line gives the median and the spread. The key
// is derived once and reported on its own: both sides use it.
// Usage: bench_password FILE PAIRS   (FILE: the plain bytes; its folder takes the sealed copies)

#include "app/CatalogueKeys.h"
#include "app/PasswordSeal.h"
#include "app/uSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// Each sealed chunk is sized from the program's own chunk size, so the floor frames its stream in
// the same steps as ours.
constexpr size_t Chunk = passwordseal::ChunkSize;
// This is the number of bytes each pushed message gains over its plain text. The cipher buffers
// hold Chunk + Overhead, so one full chunk's message fits whole.
constexpr size_t Overhead = crypto_secretstream_xchacha20poly1305_ABYTES;

double seconds(const QElapsedTimer &timer)
{
    // Nanoseconds become seconds here, for example 1,500,000,000 ns gives 1.5 s.
    return double(timer.nsecsElapsed()) / 1e9;
}

void syncAndClose(FILE *file)
{
    // The flush must come before the fsync: it moves stdio's buffered bytes to the kernel, so that
    // the fsync can put them on disk.
    std::fflush(file);
    ::fsync(::fileno(file));
    std::fclose(file);
}

// The floor's seal: header, then every chunk pushed and written.
void floorSeal(const char *plain, const char *sealed, const unsigned char *key)
{
    FILE *in = std::fopen(plain, "rb");
    FILE *out = std::fopen(sealed, "wb");
    crypto_secretstream_xchacha20poly1305_state state;
    unsigned char header[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
    crypto_secretstream_xchacha20poly1305_init_push(&state, header, key);
    std::fwrite(header, 1, sizeof header, out);
    std::vector<unsigned char> buffer(Chunk), cipher(Chunk + Overhead);
    const qint64 total = QFileInfo(QString::fromLocal8Bit(plain)).size();
    qint64 done = 0;
    // The loop pushes at least one message, so an empty file still gets one empty message tagged
    // final.
    for (bool last = false; !last;) {
        const size_t read = std::fread(buffer.data(), 1, Chunk, in);
        done += qint64(read);
        // A short read, or reaching the file's size, marks the final chunk. For a file of exactly
        // two chunks, the second read fills the buffer but done equals total, so that chunk is
        // tagged final and no empty third message follows.
        last = read < Chunk || done >= total;
        unsigned long long size = 0;
        // No additional data is bound. The final tag is what floorUnseal's loop waits for.
        crypto_secretstream_xchacha20poly1305_push(&state, cipher.data(), &size, buffer.data(), read, nullptr, 0,
                                                   last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0);
        std::fwrite(cipher.data(), 1, size, out);
    }
    std::fclose(in);
    syncAndClose(out);
}

bool floorUnseal(const char *sealed, const char *plain, const unsigned char *key)
{
    FILE *in = std::fopen(sealed, "rb");
    FILE *out = std::fopen(plain, "wb");
    crypto_secretstream_xchacha20poly1305_state state;
    unsigned char header[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
    bool whole = std::fread(header, 1, sizeof header, in) == sizeof header
                 && crypto_secretstream_xchacha20poly1305_init_pull(&state, header, key) == 0;
    std::vector<unsigned char> buffer(Chunk), cipher(Chunk + Overhead);
    // The loop stops on the final tag or on the first pull that fails.
    for (unsigned char tag = 0; whole && tag != crypto_secretstream_xchacha20poly1305_TAG_FINAL;) {
        // Each read asks for one full message, Chunk + Overhead bytes, the size floorSeal writes
        // per full chunk, so reads line up with messages; the final one comes back shorter.
        const size_t read = std::fread(cipher.data(), 1, cipher.size(), in);
        unsigned long long size = 0;
        whole = crypto_secretstream_xchacha20poly1305_pull(&state, buffer.data(), &size, &tag, cipher.data(), read, nullptr, 0) == 0;
        std::fwrite(buffer.data(), 1, size, out);
    }
    std::fclose(in);
    syncAndClose(out);
    return whole;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_password FILE PAIRS\n");
        return 2;
    }
    const QString plain = QString::fromLocal8Bit(argv[1]);
    // A missing or non-numeric count gives 0 from atoi and is raised to 1, so there is at least
    // one pair and the median below always has a value.
    const int pairs = std::max(1, std::atoi(argv[2]));
    const QDir folder = QFileInfo(plain).absoluteDir();
    const QString ours = folder.filePath(QStringLiteral("ours.sealed")), oursBack = folder.filePath(QStringLiteral("ours.plain"));
    const QByteArray floorSealed = folder.filePath(QStringLiteral("floor.sealed")).toLocal8Bit();
    const QByteArray floorBack = folder.filePath(QStringLiteral("floor.plain")).toLocal8Bit();

    QElapsedTimer timer;
    // Only the key's derivation falls in this first measurement; the pairs restart the timer.
    timer.start();
    QString text = QStringLiteral("a password of the benchmark");
    const uSettings::PasswordKey key = passwordseal::Key::fresh(passwordseal::Password::take(text));
    std::printf("key derivation (Argon2id, %llu passes, %llu MiB): %.3f s\n", key->cost().operations,
                key->cost().memoryBytes >> 20, seconds(timer));
    cataloguekeys::remember(key);

    std::vector<double> ratios;
    for (int pair = 0; pair < pairs; ++pair) {
        timer.restart();
        // Within each pair, ours runs first, seal then unseal, and then the floor runs over the
        // same input and key.
        uSettings::sealFile(plain, ours, uSettings::SeriesPassPhrase, key);
        const double oursSeal = seconds(timer);
        timer.restart();
        uSettings::unsealRecognised(ours, oursBack, uSettings::SeriesPassPhrase, true);
        const double oursUnseal = seconds(timer);

        timer.restart();
        floorSeal(argv[1], floorSealed.constData(), key->bytes());
        const double floorSealTime = seconds(timer);
        timer.restart();
        if (!floorUnseal(floorSealed.constData(), floorBack.constData(), key->bytes())) {
            std::fprintf(stderr, "the floor's file does not open\n");
            return 1;
        }
        const double floorUnsealTime = seconds(timer);
        // For example, ours at 0.6 + 0.4 s against the floor's 0.5 + 0.3 s gives 1.0 / 0.8 = 1.25.
        // Above 1 means ours is slower.
        ratios.push_back((oursSeal + oursUnseal) / (floorSealTime + floorUnsealTime));
        std::printf("pair %d: seal %.3f s vs %.3f s, unseal %.3f s vs %.3f s\n", pair + 1, oursSeal, floorSealTime,
                    oursUnseal, floorUnsealTime);
    }
    std::sort(ratios.begin(), ratios.end());
    const size_t n = ratios.size();
    // For four sorted ratios 1.1, 1.2, 1.3 and 1.5, the median is (1.2 + 1.3) / 2 = 1.25. For an
    // odd count, it is the middle one.
    const double median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    // After sorting, the front and back are the smallest and largest ratios, which give the
    // spread.
    std::printf("seal and unseal under a password vs secretstream: ratio %.2f [%.2f-%.2f] over %zu pairs\n", median, ratios.front(), ratios.back(), n);
    return 0;
}
