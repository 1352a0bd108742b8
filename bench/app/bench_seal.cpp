// Sealing throughput: one 256 MiB file sealed and unsealed through the program's own routine.

#include "app/uSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The size is 256 × 2^20 = 268,435,456 bytes.
constexpr qint64 FileSize = 256LL << 20;

const QTemporaryDir &scratch()
{
    // The folder is static, so one scratch folder serves both benchmarks for the whole run.
    static QTemporaryDir folder;
    return folder;
}

QString plainFile()
{
    // The lambda runs once, on first use, so the large file is written a single time and shared.
    static const QString path = [] {
        const QString file = scratch().filePath("plain.bin");
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = char(i * 31 + 7);
        // 256 writes of 1 MiB make exactly FileSize.
        for (qint64 written = 0; written < FileSize; written += block.size())
            out.write(block);
        return file;
    }();
    return path;
}

void BM_Seal(benchmark::State &state)
{
    const QString source = plainFile();
    const QString target = scratch().filePath("sealed.bin");
    for (auto _ : state)
        uSettings::CryptFile(source, target, uSettings::SeriesPassPhrase, true);
    // Reporting the bytes lets the library print throughput per second.
    state.SetBytesProcessed(state.iterations() * FileSize);
}

void BM_Unseal(benchmark::State &state)
{
    const QString sealed = scratch().filePath("sealed-for-unseal.bin");
    // The sealed input is made once, before the loop, so only unsealing is timed.
    uSettings::CryptFile(plainFile(), sealed, uSettings::SeriesPassPhrase, true);
    const QString target = scratch().filePath("unsealed.bin");
    for (auto _ : state)
        uSettings::CryptFile(sealed, target, uSettings::SeriesPassPhrase, false);
    state.SetBytesProcessed(state.iterations() * FileSize);
}

} // namespace

BENCHMARK(BM_Seal)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_Unseal)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_MAIN();
